// Pictures for the screens against the scripted server: decoded off the GUI thread and
// handed over on it, fetched once while cached, and never handed to a widget that is gone.
#include "platform/qt/image_loader.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QTest>
#include <QThread>
#include <memory>

#include "platform/qt/qt_main_queue.h"
#include "tests/support/scripted_http_server.h"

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
    loader.load(url, &receiver, [&](const QImage& image) {
        seen = image.size();
        onGuiThread = QThread::currentThread() == Application().thread();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.isValid(); }, 10000));
    EXPECT_EQ(seen, QSize(40, 30));
    EXPECT_TRUE(onGuiThread);
    EXPECT_TRUE(loader.isCached(url));

    // A list rebuilt with the same row: at once, from memory.
    const size_t fetched = server.Requests().size();
    QSize again;
    loader.load(url, &receiver, [&](const QImage& image) { again = image.size(); });
    EXPECT_EQ(again, QSize(40, 30));
    EXPECT_EQ(server.Requests().size(), fetched);

    // A row scrolled away before its picture came, and an answer that is no picture.
    int lateCalls = 0;
    {
        auto gone = std::make_unique<QObject>();
        loader.load(QString::fromStdString(server.Url("/big.png")), gone.get(),
                    [&](const QImage&) { ++lateCalls; });
    }
    int brokenCalls = 0;
    loader.load(QString::fromStdString(server.Url("/not-an-image")), &receiver,
                [&](const QImage&) { ++brokenCalls; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Requests().size() == fetched + 2; }, 10000));
    QTest::qWait(500);
    EXPECT_EQ(lateCalls, 0);
    EXPECT_EQ(brokenCalls, 0);
    EXPECT_TRUE(loader.isCached(QString::fromStdString(server.Url("/big.png"))))
        << "decoded all the same, for the next row that shows it";
}

}  // namespace
}  // namespace vexa
