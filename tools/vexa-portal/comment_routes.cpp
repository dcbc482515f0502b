// Comment pages and counts, and the submission of comments and replies.
#include "tools/vexa-portal/record_json.h"
#include "tools/vexa-portal/request_helpers.h"
#include "tools/vexa-portal/service_routes.h"

namespace vexa::portal {
namespace {

// The page size is fixed here; the client cannot choose it.
constexpr int kCommentPageSize = 20;
// Every submitted comment is stored under this one nickname.
constexpr const char* kPosterNick = "微博网友";

// Builds the status object the client reads; code 0 means success and any other code is a failure
// with the message shown.
nlohmann::json Status(int code, const std::string& message) {
    return {{"code", code}, {"msg", message}};
}

void ServeCommentPage(PortalServer& server, const httplib::Request& request,
                      httplib::Response& response) {
    // The page number goes to Read as is, and Read turns anything below 1 into the first page.
    const int page = IntParam(request, "page", 1, 1, 100000);
    auto found = server.comments().Read(TextParam(request, "channel"), TextParam(request, "newsid"),
                                        page, kCommentPageSize);
    nlohmann::json list = nlohmann::json::array();
    // A missing thread gets code 1, zero counts and an empty list, with no "page" key.
    if (!found) {
        ReplyJson(response, {{"result",
                              {{"status", Status(1, "没有找到该新闻")},
                               {"count", {{"total", 0}, {"show", 0}}},
                               {"cmntlist", list}}}});
        return;
    }
    for (const PortalComment& comment : found->comments) {
        const std::string avatar = ThumbnailUrl(server, comment.avatar, "_avatar.jpg");
        list.push_back({{"mid", comment.mid},
                        {"nick", comment.nick},
                        {"content", comment.content},
                        {"time", comment.time},
                        {"parent", comment.parent},
                        {"config", "wb_verified=0&wb_screen_name=" + comment.nick +
                                       "&wb_profile_img=" + avatar}});
    }
    ReplyJson(response, {{"result",
                          {{"status", Status(0, "")},
                           {"count", {{"total", found->total}, {"show", found->total}}},
                           {"page", page},
                           {"cmntlist", list}}}});
}

// The client sends the parameters as the POST body, without a content type.
void ServeSubmit(PortalServer& server, const httplib::Request& request,
                 httplib::Response& response) {
    const httplib::Params params = FormParams(request);
    const std::string content = FormValue(params, "content");
    nlohmann::json status;
    // Any non-empty access_token counts as logged in; its value is not checked here.
    if (FormValue(params, "access_token").empty()) {
        status = Status(1, "请先登录");
    } else if (content.empty()) {
        status = Status(3, "评论内容不能为空");
    } else if (content.size() > CommentBoard::kMaxContentBytes) {
        status = Status(3, "评论内容过长");
    } else {
        // The board's own checks (thread, parent, full) run only after login, empty and length
        // have passed.
        switch (server.comments().Post(FormValue(params, "channel"), FormValue(params, "newsid"),
                                       content, FormValue(params, "parent"), kPosterNick)) {
            case CommentBoard::PostResult::kPosted:
                status = Status(0, "发表成功");
                break;
            case CommentBoard::PostResult::kUnknownThread:
                status = Status(2, "没有找到该新闻");
                break;
            case CommentBoard::PostResult::kUnknownParent:
                status = Status(4, "回复的评论不存在");
                break;
            case CommentBoard::PostResult::kThreadFull:
                status = Status(5, "评论已满");
                break;
        }
    }
    // Every outcome, success or not, is reported with HTTP success and only a status object.
    ReplyJson(response, {{"result", {{"status", status}}}});
}

}  // namespace

void AddCommentRoutes(PortalServer& portal) {
    // Both paths are registered under the comment service's prefix.
    portal.Get(Service::kComment, "/page/info", ServeCommentPage);
    portal.Post(Service::kComment, "/cmnt/submit_client", ServeSubmit);
}

}  // namespace vexa::portal
