// One comment under a video: the commenter's picture and name, how long ago, and the text.
#pragma once

#include <QWidget>
#include <ctime>
#include <functional>

#include "data/comment.h"

class QLabel;
class QPushButton;

namespace vexa {

struct ScreenServices;

class CommentCellView final : public QWidget {
public:
    static constexpr int kRowHeight = 50;

    CommentCellView(ScreenServices& services, QWidget* parent = nullptr);

    // `dark` alternates down a batch of rows; `now` is when the ages are counted from.
    void showComment(const Comment& comment, bool dark, std::time_t now);
    const Comment& comment() const { return comment_; }
    QString ageText() const;
    // Rows under a video's detail offer a reply to their comment.
    void setReplyHandler(std::function<void(const Comment&)> reply);
    QPushButton* replyButton() const { return reply_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    static constexpr int kPictureSide = 36;

    void layoutParts();

    ScreenServices& services_;
    Comment comment_;
    QLabel* picture_;
    QLabel* username_;
    QLabel* time_;
    QLabel* detail_;
    QPushButton* reply_ = nullptr;
    std::function<void(const Comment&)> replyClicked_;
};

}  // namespace vexa
