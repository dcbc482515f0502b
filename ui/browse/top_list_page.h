// The daily top list, the first screen of the app: the rows of the portal's top list for a
// channel. Its own requests, answered on the GUI thread; a tab switch cleans it.
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "data/async_request_delegate.h"
#include "data/request_owner.h"
#include "data/video.h"
#include "platform/services/main_queue.h"

class QListWidget;

namespace vexa {

class TopListPage final : public QWidget, private AsyncRequestDelegate {
public:
    TopListPage(MainQueue& mainQueue, QWidget* parent = nullptr);

    // Asks for the list of `channelType` and `topType`; what was shown is cleared first.
    void setChannelType(int channelType, int topType);
    // Cancels this screen's requests and empties the list.
    void clean();

    // Runs on the GUI thread once rows have been drawn for an answer.
    std::function<void(const std::vector<Video>& rows)> rowsShown;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void requestComplete(const RequestResult& result, int context) override;
    void requestError(const std::string& error, int context) override;

    QListWidget* list_;
    QWidget* emptyNote_;
    RequestOwner requests_;  // after the widgets: detached first when the page goes
};

}  // namespace vexa
