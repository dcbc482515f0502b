/*
 * SearchKeywordsModel asks the portal for its keywords once, on construction, and keeps the
 * non-empty ones. SearchResultsModel pages one query: search resets to page 0 after cancelling
 * calls in flight, showMore asks for the next page, and both go through ask to answered. answered
 * clears the loading flags and tells the view what arrived.
 */
#include "app/search_model.h"

#include "app/model_hooks.h"

namespace vexa {

SearchKeywordsModel::SearchKeywordsModel(PortalClient& portal) : calls_(portal) {
    calls_.portal().searchKeywords(calls_, [this](PortalAnswer<std::vector<std::string>> answer) {
        // A failed call keeps any earlier keywords and tells nobody.
        if (!answer.value) {
            return;
        }
        keywords_.clear();
        for (std::string& keyword : *answer.value) {
            if (!keyword.empty()) {
                keywords_.push_back(std::move(keyword));
            }
        }
        if (keywordsShown) {
            keywordsShown(keywords_);
        }
    });
}

SearchResultsModel::SearchResultsModel(PortalClient& portal) : calls_(portal) {}

void SearchResultsModel::setQuery(const std::string& keyword, int filterType, int sortType) {
    if (!keyword.empty()) {
        keyword_ = keyword;
    }
    filterType_ = filterType;
    sortType_ = sortType;
}

void SearchResultsModel::search() {
    calls_.cancelAll();
    page_ = 0;
    loading_ = true;
    pageLoading_ = false;
    tell(loadStarted);
    ask();
}

bool SearchResultsModel::chooseKind(int filterType) {
    return searchWith(filterType_, filterType);
}

bool SearchResultsModel::chooseSort(int sortType) {
    return searchWith(sortType_, sortType);
}

// choice refers to filterType_ or sortType_, so the new value is in place before search asks.
bool SearchResultsModel::searchWith(int& choice, int value) {
    if (loading_) {
        return false;
    }
    choice = value;
    search();
    return true;
}

bool SearchResultsModel::showMore() {
    if (loading_ || pageLoading_) {
        return false;
    }
    // Example: once page 0 has loaded, the first showMore asks for page 1.
    ++page_;
    pageLoading_ = true;
    ask();
    return true;
}

void SearchResultsModel::ask() {
    calls_.portal().searchVideos(calls_, keyword_, page_, filterType_, sortType_,
                                 [this](auto answer) { answered(std::move(answer)); });
}

void SearchResultsModel::answered(PortalAnswer<std::vector<Video>> answer) {
    // Both flags clear on any answer, so one handler serves page 0 and later pages alike.
    loading_ = pageLoading_ = false;
    if (answer.keptFrom && keptFrom) {
        keptFrom(*answer.keptFrom);
    }
    // A failure shows as nothing: the empty panel on page 0, "no more" later, and the next
    // pull asks for the page after.
    if (answer.value && !answer.value->empty()) {
        if (rowsAdded) {
            rowsAdded(*answer.value);
        }
    } else if (page_ == 0) {
        tell(emptyShown);
    } else {
        tell(noMoreShown);
    }
    tell(loadEnded);
}

}  // namespace vexa
