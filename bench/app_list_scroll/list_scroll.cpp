// Scrolling a list of 200 video rows with pictures: how many frames a second the list can
// draw while it is flung down to its end and back, and how much memory the process holds
// afterwards. "ours" is the app's list (its model, delegate and view); "peer" is a stock
// QListView over a QStandardItemModel, drawn by Qt's own QStyledItemDelegate, with the same
// titles and pictures, scrolled by pixels. Both fetch their pictures from the
// stand-in portal through the app's image loader, so the difference is the list itself.
//
//   vexa_bench_list_scroll ours|peer MEDIA_DIR
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "app/saved_lists.h"
#include "app/video_row_look.h"
#include "data/config.h"
#include "data/portal_configuration.h"
#include "data/web_portal_client.h"
#include "platform/qt/image_loader.h"
#include "platform/qt/qt_main_queue.h"
#include "platform/services/app_data_folder.h"
#include "store/setting.h"
#include "tools/vexa-portal/client_config.h"
#include "tools/vexa-portal/media_generator.h"
#include "tools/vexa-portal/portal_server.h"
#include "ui/lists/video_row_list.h"
#include "ui/shell/screen_services.h"

namespace {

constexpr int kRows = 200;
constexpr int kFrames = 1200;
constexpr int kStep = 24;  // points a frame: a fast fling at 60 frames a second

long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// Offsets down to the end and back, at a fling's pace.
template <typename Draw>
double framesPerSecond(int maxOffset, Draw draw) {
    QElapsedTimer clock;
    clock.start();
    int y = 0;
    int direction = 1;
    for (int frame = 0; frame < kFrames; ++frame) {
        y += direction * kStep;
        if (y >= maxOffset || y <= 0) {
            y = std::clamp(y, 0, maxOffset);
            direction = -direction;
        }
        draw(y);
    }
    return kFrames * 1000.0 / std::max<qint64>(1, clock.elapsed());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: vexa_bench_list_scroll ours|peer MEDIA_DIR\n";
        return 2;
    }
    const std::string mode = argv[1];
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::string error;
    if (!vexa::portal::GenerateMissingMedia(argv[2], "ffmpeg", &error)) {
        std::cerr << error << "\n";
        return 1;
    }
    vexa::portal::PortalServer portal(vexa::portal::PortalSettings{0, argv[2]});
    const std::string folder = QDir::tempPath().toStdString() + "/vexa-bench-scroll-" +
                               std::to_string(QCoreApplication::applicationPid());
    std::filesystem::create_directories(folder);
    if (!portal.Start(&error) ||
        !vexa::portal::WriteClientConfig(folder + "/config.json", portal.BaseUrl(),
                                         portal.upload_list_port(), &error)) {
        std::cerr << error << "\n";
        return 1;
    }
    vexa::configurePortal(vexa::DataConfig::load(folder + "/config.json"));
    vexa::setAppDataFolder(folder + "/data");
    vexa::Setting::checkDatabaseVersion();

    vexa::QtMainQueue mainQueue;
    vexa::ImageLoader images(mainQueue);
    vexa::SavedLists saved(mainQueue);
    vexa::WebPortalClient portalClient(mainQueue);
    vexa::CurrentPlayList playList;
    vexa::ScreenServices services(mainQueue, portalClient, images, saved, playList);
    std::vector<vexa::Video> videos(kRows);
    for (int i = 0; i < kRows; ++i) {
        videos[i].videoId = 10001 + i;
        videos[i].title = "第" + std::to_string(i + 1) + "条：滚动测试用的视频标题，两行放得下";
        videos[i].thumbnailUrl = portal.BaseUrl() + "/img/bench" + std::to_string(i) + ".jpg";
    }
    // Both lists show their pictures at the row's picture size.
    const QSize picture(82, 61);
    // The pictures of the first `rows`; rows ask for theirs once drawn, so before the scroll
    // only the first screenful has.
    const auto picturesOf = [&](size_t rows) {
        for (size_t i = 0; i < std::min(rows, videos.size()); ++i) {
            if (!images.isCached(QString::fromStdString(videos[i].thumbnailUrl), picture)) {
                return false;
            }
        }
        return true;
    };
    const auto allPictures = [&] { return picturesOf(videos.size()); };
    const long before = residentKilobytes();
    double fps = 0;
    if (mode == "ours") {
        vexa::VideoRowList list(services, nullptr);
        list.resize(320, 436);
        list.initHeaderAndFooterView(true, true);
        std::vector<vexa::VideoRowItem> rows;
        for (const vexa::Video& video : videos) {
            rows.push_back(vexa::videoRowItem(video, vexa::channelRowLook(video, 0), true));
        }
        list.rows().setItems(std::move(rows));
        list.show();
        static_cast<void>(QTest::qWaitFor([&] { return picturesOf(5); }, 30000));
        QTest::qWait(200);
        QScrollBar* bar = list.verticalScrollBar();
        fps = framesPerSecond(bar->maximum(), [&](int y) {
            bar->setValue(y);
            list.viewport()->repaint();
        });
        QTest::qWait(500);
    } else {
        QStandardItemModel model;
        QListView list;
        QStyledItemDelegate delegate;
        list.setModel(&model);
        list.setItemDelegate(&delegate);
        list.resize(320, 436);
        list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        list.setIconSize(QSize(82, 61));
        list.setUniformItemSizes(true);
        list.setWordWrap(true);
        for (const vexa::Video& video : videos) {
            auto* item = new QStandardItem(QString::fromStdString(video.title));
            item->setSizeHint(QSize(320, 73));
            model.appendRow(item);
            images.load(QString::fromStdString(video.thumbnailUrl), picture, &list,
                        [item](const QImage& image) { item->setIcon(QPixmap::fromImage(image)); });
        }
        list.show();
        static_cast<void>(QTest::qWaitFor(allPictures, 30000));  // checked at the end
        QTest::qWait(200);
        QScrollBar* bar = list.verticalScrollBar();
        fps = framesPerSecond(bar->maximum(), [&](int y) {
            bar->setValue(y);
            list.viewport()->repaint();
        });
        QTest::qWait(500);
    }
    // Rows scrolled past asked for their pictures as they were drawn.
    static_cast<void>(QTest::qWaitFor(allPictures, 30000));
    std::printf("%s fps %.1f rss_growth_kb %ld pictures %s\n", mode.c_str(), fps,
                residentKilobytes() - before, allPictures() ? "all" : "missing");
    std::filesystem::remove_all(folder);
    return 0;
}
