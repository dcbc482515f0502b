// Pictures for the screens against the scripted server: decoded off the GUI thread and
// handed over on it, fetched once while cached, never handed to a widget that is gone, and
// decoded at the size they are shown at.
#include "platform/qt/image_loader.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QTest>
#include <QThread>
#include <map>
#include <memory>

#include "platform/qt/qt_main_queue.h"
#include "tests/support/process.h"
#include "tests/support/scripted_http_server.h"
#include "tests/support/temp_dir.h"

namespace vexa {
namespace {

using test::ScriptedHttpServer;
using test::ScriptedReply;

std::string PngOf(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

QApplication& Application() {
    static int argc = 1;
    static char name[] = "ui_shell_tests";
    static char* argv[] = {name, nullptr};
    // One application object for the whole test program, whichever test comes first.
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return *existing;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return *new QApplication(argc, argv);
}

TEST(ImageLoader, DecodesOffTheGuiThreadCachesAndSkipsReceiversThatWent) {
    Application();
    ScriptedHttpServer server;
    server.SetHandler([](const test::ReceivedRequest& request) {
        if (request.target == "/not-an-image") {
            return ScriptedReply::Ok("<html>no</html>", "text/html");
        }
        return ScriptedReply::Ok(PngOf(request.target == "/big.png" ? 120 : 40, 30), "image/png");
    });
    QtMainQueue queue;
    ImageLoader loader(queue);
    QObject receiver;

    QSize seen;
    bool onGuiThread = false;
    const QString url = QString::fromStdString(server.Url("/thumb.png"));
    loader.load(url, QSize(), &receiver, [&](const QImage& image) {
        seen = image.size();
        onGuiThread = QThread::currentThread() == Application().thread();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.isValid(); }, 10000));
    EXPECT_EQ(seen, QSize(40, 30));
    EXPECT_TRUE(onGuiThread);
    EXPECT_TRUE(loader.isCached(url, QSize()));

    // A list rebuilt with the same row: at once, from memory.
    const size_t fetched = server.Requests().size();
    QSize again;
    loader.load(url, QSize(), &receiver, [&](const QImage& image) { again = image.size(); });
    EXPECT_EQ(again, QSize(40, 30));
    EXPECT_EQ(server.Requests().size(), fetched);

    // A row scrolled away before its picture came, and an answer that is no picture.
    int lateCalls = 0;
    {
        auto gone = std::make_unique<QObject>();
        loader.load(QString::fromStdString(server.Url("/big.png")), QSize(), gone.get(),
                    [&](const QImage&) { ++lateCalls; });
    }
    int brokenCalls = 0;
    loader.load(QString::fromStdString(server.Url("/not-an-image")), QSize(), &receiver,
                [&](const QImage&) { ++brokenCalls; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Requests().size() == fetched + 2; }, 10000));
    QTest::qWait(500);
    EXPECT_EQ(lateCalls, 0);
    EXPECT_EQ(brokenCalls, 0);
    EXPECT_TRUE(loader.isCached(QString::fromStdString(server.Url("/big.png")), QSize()))
        << "decoded all the same, for the next row that shows it";
}

// A picture of a few KB that decodes to 5600 × 5600 comes scaled to the 120 × 90 slot it is
// shown in, and only that is kept; one whose header names more pixels than a picture may
// take decoded is refused before it is decoded. Both made by ffmpeg.
TEST(ImageLoader, DecodesAtTheShownSizeAndRefusesPicturesTooLargeToDecode) {
    Application();
    test::TempDir folder("vexa-images");
    const auto make = [&](const std::string& name, const std::string& size) {
        const std::string path = folder.path() + "/" + name;
        const test::ProcessResult made =
            test::RunProcess({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                              "color=c=0x118888:s=" + size, "-frames:v", "1", path});
        EXPECT_EQ(made.exit_code, 0) << made.err;
        return test::ReadWholeFile(path);
    };
    const std::map<std::string, std::string> files = {
        {"/huge.png", make("huge.png", "5600x5600")},
        {"/huge.jpg", make("huge.jpg", "5600x5600")},
        {"/bomb.png", make("bomb.png", "8000x8000")},
    };
    ScriptedHttpServer server;
    server.SetHandler([&](const test::ReceivedRequest& request) {
        const auto file = files.find(request.target);
        return file == files.end() ? ScriptedReply::Status(404, "Not Found")
                                   : ScriptedReply::Ok(file->second, "image/png");
    });
    QtMainQueue queue;
    ImageLoader loader(queue);
    QObject receiver;
    const QSize slot(120, 90);
    // Just large enough to cover the slot on this screen.
    const qreal ratio = Application().devicePixelRatio();
    const QSize covering = QSize(120, 120) * ratio;

    for (const char* name : {"/huge.png", "/huge.jpg"}) {
        SCOPED_TRACE(name);
        const QString url = QString::fromStdString(server.Url(name));
        QSize shown;
        loader.load(url, slot, &receiver, [&](const QImage& image) { shown = image.size(); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown.isValid(); }, 30000));
        EXPECT_EQ(shown, covering) << shown.width() << "x" << shown.height();
        EXPECT_TRUE(loader.isCached(url, slot));
    }
    EXPECT_LE(loader.cachedBytes(), 2 * covering.width() * covering.height() * 4)
        << "the scaled pictures are what is kept, not 125 MB each";

    // Refused from its header: decoded it would take 256 MB.
    const QByteArray bomb = QByteArray::fromStdString(files.at("/bomb.png"));
    EXPECT_TRUE(ImageLoader::decode(bomb, slot).isNull());
    EXPECT_TRUE(ImageLoader::decode(bomb, QSize()).isNull());
    const QString bombUrl = QString::fromStdString(server.Url("/bomb.png"));
    int bombCalls = 0;
    loader.load(bombUrl, slot, &receiver, [&](const QImage&) { ++bombCalls; });
    // The loader still serves pictures after refusing one; the refused one comes to no one.
    QSize after;
    loader.load(QString::fromStdString(server.Url("/huge.png")), QSize(60, 45), &receiver,
                [&](const QImage& image) { after = image.size(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return after.isValid(); }, 30000));
    EXPECT_EQ(after, QSize(60, 60) * ratio) << after.width() << "x" << after.height();
    EXPECT_EQ(bombCalls, 0);
    EXPECT_FALSE(loader.isCached(bombUrl, slot));
}

}  // namespace
}  // namespace vexa
