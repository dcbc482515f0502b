// Search: a search field and a cloud of the portal's hot keywords. A keyword, or a typed
// query when Enter is pressed, opens its results. Nothing typed is stored.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "app/search_model.h"

class QLineEdit;
class QPushButton;
class QScrollArea;

namespace vexa {

struct ScreenServices;

class SearchViewController final : public QWidget {
public:
    // The kind a keyword from the cloud searches with.
    static constexpr int kKeywordKind = 3;

    explicit SearchViewController(ScreenServices& services, QWidget* parent = nullptr);

    QLineEdit& searchField() const { return *searchBar_; }
    const std::vector<QPushButton*>& keywordButtons() const { return buttons_; }
    // Opens the results of the field's text, trimmed; nothing for blank text.
    void searchBarSearchButtonClicked();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showKeywords();
    void layoutKeywords();
    void openResults(const QString& keyword, int filterType);

    ScreenServices& services_;
    std::vector<QPushButton*> buttons_;
    QLineEdit* searchBar_;
    QPushButton* cancelButton_;
    QScrollArea* keywordScroll_;
    QWidget* keywordView_;
    SearchKeywordsModel model_;
};

}  // namespace vexa
