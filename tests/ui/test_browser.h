// The user's browser as the log-in tests play it: it notes the pages the app asks it to open,
// and walks the stand-in service's authorize page like a person: loads the page, submits its
// form with "allow" and follows the redirect back to the app's loopback listener. The walk
// runs on a thread of its own while the GUI thread keeps running, since the listener waits
// for the GUI thread's verdict before it answers the browser.
#pragma once

#include <httplib.h>

#include <QTest>
#include <chrono>
#include <functional>
#include <future>
#include <regex>
#include <string>
#include <vector>

namespace vexa::test {

class TestBrowser {
public:
    // What the app is given as its way to open the browser.
    std::function<bool(const std::string&)> opener() {
        return [this](const std::string& url) {
            opened.push_back(url);
            return true;
        };
    }

    // Allows the log-in on the page and answers the status the app's listener gave the
    // browser at the end (0 when the walk broke off).
    static int AllowOn(const std::string& pageUrl) {
        return InBackground([pageUrl] { return Walk(pageUrl); });
    }

    // Loads one address and answers its status (0 when it could not be loaded).
    static int Load(const std::string& url) {
        return InBackground([url] {
            const auto [base, path] = Split(url);
            httplib::Client client(base);
            auto answer = client.Get(path);
            return answer ? answer->status : 0;
        });
    }

    std::vector<std::string> opened;

private:
    static int InBackground(std::function<int()> walk) {
        auto done = std::async(std::launch::async, std::move(walk));
        if (!QTest::qWaitFor(
                [&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                20000)) {
            return 0;
        }
        return done.get();
    }

    static std::pair<std::string, std::string> Split(const std::string& url) {
        const size_t path = url.find('/', url.find("://") + 3);
        return {url.substr(0, path), url.substr(path)};
    }

    static std::string Unescape(std::string text) {
        for (const auto& [entity, character] : {std::pair{"&quot;", "\""},
                                                {"&#39;", "'"},
                                                {"&lt;", "<"},
                                                {"&gt;", ">"},
                                                {"&amp;", "&"}}) {
            for (size_t at = text.find(entity); at != std::string::npos;
                 at = text.find(entity, at + 1)) {
                text.replace(at, std::string(entity).size(), character);
            }
        }
        return text;
    }

    static int Walk(const std::string& pageUrl) {
        const auto [base, path] = Split(pageUrl);
        httplib::Client service(base);
        auto page = service.Get(path);
        if (!page || page->status != 200) {
            return 0;
        }
        std::smatch form;
        if (!std::regex_search(page->body, form,
                               std::regex(R"re(<form method="post" action="([^"]*)">)re"))) {
            return 0;
        }
        httplib::Params fields;
        const std::regex hidden(R"re(<input type="hidden" name="([^"]*)" value="([^"]*)">)re");
        for (auto it = std::sregex_iterator(page->body.begin(), page->body.end(), hidden);
             it != std::sregex_iterator(); ++it) {
            fields.emplace((*it)[1].str(), Unescape((*it)[2].str()));
        }
        fields.emplace("action", "allow");
        auto decided = service.Post(Unescape(form[1].str()), fields);
        if (!decided || decided->status != 302) {
            return 0;
        }
        const auto [returnBase, returnPath] = Split(decided->get_header_value("Location"));
        httplib::Client app(returnBase);
        auto returned = app.Get(returnPath);
        return returned ? returned->status : 0;
    }
};

}  // namespace vexa::test
