// Alerts as the client's prompts use them: a tag that says which prompt it is, buttons by
// index with index 0 the cancel button, and one callback with the index that was tapped.
// They are not modal to the process: the GUI thread keeps running while one is up.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QMessageBox;
class QWidget;

namespace vexa {

class Alert {
public:
    using Tapped = std::function<void(int buttonIndex)>;

    // `buttons[0]` is the cancel button; `tapped` may be empty (nobody listens).
    static Alert show(QWidget* parent, int tag, const QString& title, const QString& message,
                      const QStringList& buttons, const Tapped& tapped = {});

    Alert() = default;
    bool isShowing() const;
    int tag() const { return tag_; }
    // Closes it as if button `index` had been chosen by the program, without calling the
    // callback: that is no tap.
    void dismiss();

private:
    QPointer<QMessageBox> box_;
    int tag_ = 0;
};

}  // namespace vexa
