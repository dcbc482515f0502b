// The search screens without their widgets: the portal's hot keywords, and the results of one
// query paged from page 0 by kind and sort. A new query, kind or sort starts again from page 0
// and is refused while a first page loads, so the rows always answer what the controls say.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "data/portal_client.h"

namespace vexa {

class SearchKeywordsModel {
public:
    // Asks for the keywords at once.
    explicit SearchKeywordsModel(PortalClient& portal);

    // The keywords arrived; a failure leaves the cloud empty and the field still searches.
    std::function<void(const std::vector<std::string>& keywords)> keywordsShown;

    const std::vector<std::string>& keywords() const { return keywords_; }

private:
    std::vector<std::string> keywords_;
    PortalCaller calls_;  // last: its calls are given up before the rest goes
};

class SearchResultsModel {
public:
    explicit SearchResultsModel(PortalClient& portal);

    // What the view is told, on the main thread. Any may be unset.
    std::function<void()> loadStarted;  // page 0 was asked for: the list is emptied
    // A page of rows arrived; it becomes the play list.
    std::function<void(const std::vector<Video>& page)> rowsAdded;
    std::function<void()> emptyShown;   // page 0 brought nothing, or failed
    std::function<void()> noMoreShown;  // a later page brought nothing, or failed
    std::function<void()> loadEnded;
    std::function<void(std::chrono::system_clock::time_point)> keptFrom;

    // Sets the query without asking; an empty keyword keeps the current one.
    void setQuery(const std::string& keyword, int filterType, int sortType);
    // Page 0 of the current query (a pull, or a tap on the empty panel).
    void search();
    // False, changing nothing, while page 0 loads.
    bool chooseKind(int filterType);
    bool chooseSort(int sortType);
    // The next page, one at a time; false while a page loads.
    bool showMore();

    const std::string& keyword() const { return keyword_; }
    int filterType() const { return filterType_; }
    int sortType() const { return sortType_; }
    int page() const { return page_; }
    bool loading() const { return loading_; }

private:
    // Sets one of the query's choices and searches, unless page 0 loads.
    bool searchWith(int& choice, int value);
    void ask();
    void answered(PortalAnswer<std::vector<Video>> answer);

    std::string keyword_;
    int filterType_ = 0;
    int sortType_ = 0;
    int page_ = 0;
    bool loading_ = false;      // page 0 is asked for
    bool pageLoading_ = false;  // a later page is
    PortalCaller calls_;        // last: its calls are given up before the rest goes
};

}  // namespace vexa
