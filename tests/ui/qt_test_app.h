// The pieces every in-process screen test shares: one QApplication on Qt's offscreen
// platform for the whole test program, and screenshots under the build folder.
#pragma once

#include <QApplication>
#include <QWidget>
#include <filesystem>
#include <string>

namespace vexa::test {

inline QApplication& testApplication() {
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return *existing;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    return *new QApplication(argc, argv);
}

inline void screenshot(QWidget& widget, const std::string& name) {
    std::filesystem::create_directories(VEXA_SCREENSHOTS);
    widget.grab().save(QString::fromStdString(std::string(VEXA_SCREENSHOTS) + "/" + name));
}

// The window once more at a desktop's size, for a person to see the screen stretch; it goes
// back to its own size after.
inline void desktopScreenshot(QWidget& window, const std::string& name) {
    const QSize own = window.size();
    window.resize(1280, 800);
    QApplication::processEvents();
    screenshot(window, name);
    window.resize(own);
    QApplication::processEvents();
}

}  // namespace vexa::test
