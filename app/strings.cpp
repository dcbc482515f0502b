/*
 * Looks a key up by a linear search through a fixed table of key and text pairs.
 */
#include "app/strings.h"

#include <array>
#include <utility>

namespace vexa {

namespace {

// The 23 must equal the number of entries: more fail to compile, and fewer leave value-initialized
// pairs at the end.
constexpr std::array<std::pair<std::string_view, std::string_view>, 23> kStrings{{
    {"nw_reach_title", "网络提示"},
    {"nw_reachwan_status", "您正在使用蜂窝移动网络，继续观看将产生流量费用"},
    {"nw_noreach_title", "无法连接网络"},
    {"nw_noreach_status", "请检查网络设置；已下载的视频仍可观看"},
    {"nw_canel_title", "退出"},
    {"nw_continue_title", "继续"},
    {"nw_offline_title", "继续使用"},
    {"playfailed_title", "播放失败"},
    {"playfailed_message", "抱歉，这个视频现在无法播放。"},
    // %1: the engine's code for the format it cannot play.
    {"playunsupport_message", "抱歉，暂不支持这种视频格式（%1）。"},
    {"ok", "确定"},
    {"channel_nomorevideo", "没有更多视频了"},
    {"request_error", "网络请求失败，请稍后再试"},
    {"unlock", "解锁"},
    {"decodertype_software", "软件解码"},
    {"decodertype_hardware", "系统解码"},
    {"helpcontent_playing_title", "播放帮助（点按任意处关闭）"},
    {"helpcontent_playing_done", "完成：退出播放，下次从这里继续"},
    {"helpcontent_playing_lock", "锁定：锁住控制，防止误触"},
    {"helpcontent_playing_more", "更多：信息、帮助与下载；列表按钮打开播放列表"},
    {"helpcontent_playing_progress", "进度条：点按或拖动跳到想看的位置；←/→ 键前后 10 秒"},
    {"helpcontent_playing_resize", "画面：在适应、原始大小和铺满之间切换"},
    {"helpcontent_playing_volume", "音量：在屏幕右侧上下滑动，或按 ↑/↓ 键"},
}};

}  // namespace

std::string localizedString(std::string_view key) {
    // The first match wins, so a duplicated key would hide its later text.
    for (const auto& [name, text] : kStrings) {
        if (name == key) {
            return std::string(text);
        }
    }
    // An unknown key gives the empty text rather than the key itself.
    return {};
}

}  // namespace vexa
