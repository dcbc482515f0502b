/*
 * Holds the demo's fixed words as constexpr tables and hands each one out as a span over the whole
 * array. The arrays have static storage, so the spans stay valid for the life of the program. The
 * catalogue builder reads rows by position, so a row's place decides its id, its age and its
 * spread counts. Inserting or reordering rows therefore changes every record after it.
 */
#include "tools/vexa-portal/catalogue_texts.h"

namespace vexa::portal {
namespace {

// Columns are channel type, list channel, category, sub-category and title, and row n becomes vid
// 10001 + n. The channel 0 news rows must stay first, because the news archive cycles through as
// many leading rows as there are news rows. A nullptr list channel leaves the clip without list
// keys, and an empty sub-category gives it only its channel/category key.
constexpr ClipText kClips[] = {
    {0, "video", "xwzx", "gnxw", "两会代表热议民生新话题"},
    {0, "video", "xwzx", "gnxw", "春运返程高峰今日到来"},
    {0, "video", "xwzx", "gnxw", "北方多地迎来今冬首场降雪"},
    {0, "video", "xwzx", "gnxw", "高铁新线路正式开通运营"},
    {0, "video", "xwzx", "gjxw", "联合国气候大会闭幕"},
    {0, "video", "xwzx", "gjxw", "欧洲多国央行宣布降息"},
    {0, "video", "xwzx", "gjxw", "国际空间站完成对接"},
    {0, "video", "xwzx", "gjxw", "南美洲遭遇强烈地震"},
    {0, "video", "xwzx", "shxw", "小区居民自发组织义务巡逻"},
    {0, "video", "xwzx", "shxw", "老人街头晕倒路人施救"},
    {0, "video", "xwzx", "shxw", "城市夜市重新开张"},
    {0, "video", "xwzx", "shxw", "外卖小哥雨中送餐暖人心"},
    {19, "video", "cj3", "", "股市收盘：沪指小幅上涨"},
    {19, "video", "cj3", "", "央行发布季度货币政策报告"},
    {19, "video", "cj3", "", "房地产调控政策解读"},
    {19, "video", "cj3", "", "黄金价格创年内新高"},
    {18, "video", "kjsd", "", "国产大飞机完成首次试飞"},
    {18, "video", "kjsd", "", "新一代智能手机发布会"},
    {18, "video", "kjsd", "", "量子通信实验取得突破"},
    {1, "video", "vqty", "lq-NBA", "NBA常规赛：湖人加时险胜"},
    {1, "video", "vqty", "lq-NBA", "NBA全明星扣篮大赛集锦"},
    {1, "video", "vqty", "lq-CBA", "CBA总决赛第五场精彩回放"},
    {1, "video", "vqty", "gjzt-ygl", "英超：曼联主场三比一获胜"},
    {1, "video", "vqty", "gjzt-ydl", "意甲：国际米兰绝杀对手"},
    {1, "video", "vqty", "gjzt-xby", "西甲国家德比全场集锦"},
    {1, "video", "vqty", "gnzt-jA", "中超揭幕战：国安客场取胜"},
    {1, "video", "vqty", "zhty", "世界乒乓球锦标赛男单决赛"},
    {1, "video", "vqty", "zhty", "马拉松比赛万人开跑"},
    {1, "video", "vqty", "lq-CBA", "CBA全明星周末技巧挑战赛"},
    {2, "video", "yyyl", "vqylkb", "娱乐快报：春节档票房创纪录"},
    {2, "video", "yyyl", "vqylkb", "娱乐快报：新剧开机仪式"},
    {2, "video", "yyyl", "mxqjc", "明星访谈：出道十年的心路历程"},
    {2, "video", "yyyl", "mxqjc", "明星街拍合集"},
    {2, "video", "yyyl", "dybk", "电影百科：经典武侠片回顾"},
    {2, "video", "yyyl", "dybk", "新片预告：暑期档大片抢先看"},
    {2, "video", "yyyl", "dsqy", "电视前沿：热播剧幕后花絮"},
    {2, "video", "yyyl", "dsqy", "电视前沿：卫视跨年晚会彩排"},
    {6, "v", "gx1", "gx--dwyfk", "猫咪学会开冰箱门"},
    {6, "v", "gx1", "gx--dwyfk", "狗狗和鹦鹉抢玩具"},
    {6, "v", "gx1", "gx--xdncj", "街头魔术吓坏路人"},
    {6, "v", "gx1", "gx--egwjx", "办公室整蛊大作战"},
    {6, "v", "gx1", "gx--xserz", "相声：说学逗唱"},
    {6, "v", "gx1", "gx--xserz", "二人转：小拜年"},
    {7, "v", "pk", "pk--zbtj", "拍客实拍：暴雨中的城市"},
    {7, "v", "pk", "pk--plbl", "网友爆料：小区停车乱象"},
    {7, "v", "pk", "pk--xwbl", "拍客直击：商场消防演练"},
    {7, "v", "pk", "pk--shsp", "囧事一箩筐：自行车上的杂技"},
    {7, "v", "pk", "pk--ssnx", "伊人风采：校园歌手大赛"},
    {7, "v", "pk", "pk--pbtx", "天下奇闻：会说话的八哥"},
    {8, "v", "yc3", "yc--gxdh", "搞笑动画：熊猫上班记"},
    {8, "v", "yc3", "yc--gydp", "公益短片：节约每一滴水"},
    {8, "v", "yc3", "yc--dhyx", "动画游戏：像素大冒险"},
    {8, "v", "yc3", "yc--xyDV", "校园DV：毕业那天"},
    {8, "v", "yc3", "yc--xyDV", "校园DV：宿舍夜话"},
    {21, "video", "nxpd", "lxfs", "早春服饰搭配指南"},
    {21, "video", "nxpd", "mr", "换季护肤小窍门"},
    {21, "video", "nxpd", "jkzc", "办公室颈椎保健操"},
    {21, "video", "nxpd", "xqal", "情感话题：异地恋怎么维持"},
    {21, "video", "nxpd", "sn", "综艺八卦：综艺节目嘉宾趣事"},
    {21, "video", "nxpd", "sp", "生活方式：周末去哪儿"},
    {23, "video", "vqbb", "", "新手爸妈必看：宝宝辅食制作"},
    {23, "video", "vqbb", "", "如何给宝宝讲睡前故事"},
    {23, "video", "vqbb", "", "幼儿园入园准备"},
    {26, "edu", "sjdjmxspgkk", "", "公开课：哲学导论第一讲"},
    {26, "edu", "sjdjmxspgkk", "", "公开课：宇宙的起源"},
    {26, "edu", "sjdjmxspgkk", "", "公开课：博弈论基础"},
    {27, "video", "jczs3", "", "军事观察：新型驱逐舰下水"},
    {27, "video", "jczs3", "", "军事观察：航展精彩飞行表演"},
    {27, "video", "jczs3", "", "军事观察：联合演习纪实"},
    {17, nullptr, "", "", "高考志愿填报指南"},
    {17, nullptr, "", "", "英语口语每日一练"},
    {20, nullptr, "", "", "新款轿车试驾体验"},
    {20, nullptr, "", "", "车展探馆：概念车抢先看"},
    {20, nullptr, "", "", "冬季行车安全提示"},
    {22, nullptr, "", "", "电竞联赛决赛精彩回放"},
    {22, nullptr, "", "", "手机游戏新作试玩"},
    {22, nullptr, "", "", "经典街机游戏回顾"},
};

// Columns are title, artist, style, area, year, kind and version. Row n becomes vid 20001 + n on
// channel 15, titled with the artist, a dash, then the title. The year goes into the clip's music
// map under ag, as text.
constexpr MusicText kMusic[] = {
    {"夜空中最亮的星", "逃跑计划", "rock", "cn", "2011", "G", "MV"},
    {"后来", "刘若英", "pop", "cn", "2000", "F", "MV"},
    {"董小姐", "宋冬野", "folk", "cn", "2011", "M", "live"},
    {"Yesterday Once More", "Carpenters", "pop", "eu", "1973", "G", "MV"},
    {"月亮代表我的心", "邓丽君", "pop", "cn", "1980", "F", "MV"},
    {"Beat It", "Michael Jackson", "dance", "eu", "1983", "M", "MV"},
    {"加州旅馆", "Eagles", "country", "eu", "1977", "G", "live"},
    {"樱花", "森山直太朗", "light", "jk", "2003", "M", "MV"},
    {"江南", "林俊杰", "pop", "cn", "2004", "M", "cover"},
    {"黄河大合唱", "中央乐团", "national", "cn", "1990", "G", "live"},
};

// Columns are channel, name, name_fl, director, artist, genres, area, year, score, episodes and
// description. Genres are 1-based positions in the catalogue's genre list, so the first row's
// "2,11,21" reads 喜剧, 动画, 儿童. The episodes column sets how many consecutive episode vids the row
// takes. name_fl is the key of the name lookup, which returns the first match, so it needs to
// differ between rows.
constexpr ProgrammeText kProgrammes[] = {
    {3, "长江七号", "changjiangqihao", "周星驰", "周星驰 徐娇", "2,11,21", 2, 2008, 7.1, 1,
     "一个来自外星的小生物改变了一对贫穷父子的生活。"},
    {3, "让子弹飞", "rangzidanfei", "姜文", "姜文 葛优 周润发", "2,4,6", 1, 2010, 8.7, 1,
     "民国年间，一位土匪假扮县长来到鹅城。"},
    {3, "盗梦空间", "daomengkongjian", "诺兰", "莱昂纳多", "1,24,12", 4, 2010, 9.2, 1,
     "一群盗梦者潜入他人梦境窃取秘密。"},
    {3, "老男孩", "laonanhai", "肖央", "肖央 王太利", "1,3,13", 1, 2010, 8.4, 1,
     "两个中年人重拾少年时代的音乐梦想。"},
    {3, "那些年", "naxienian", "九把刀", "柯震东 陈妍希", "3,22", 3, 2011, 8.0, 1,
     "一段关于青春与遗憾的校园爱情故事。"},
    {3, "霸王别姬", "bawangbieji", "陈凯歌", "张国荣 张丰毅 巩俐", "1,3,17", 1, 1993, 9.5, 1,
     "两位京剧名角半个世纪的悲欢离合。"},
    {4, "甄嬛传", "zhenhuanzhuan", "郑晓龙", "孙俪 陈建斌", "1,18", 1, 2011, 9.0, 24,
     "一位少女入宫后在后宫争斗中成长的故事。"},
    {4, "潜伏", "qianfu", "姜伟", "孙红雷 姚晨", "1,12,14", 1, 2009, 9.1, 12,
     "地下工作者潜伏敌营的惊险经历。"},
    {4, "步步惊心", "bubujingxin", "李国立", "刘诗诗 吴奇隆", "3,18", 2, 2011, 8.1, 8,
     "现代女子穿越回清朝康熙年间。"},
    {4, "武林外传", "wulinwaizhuan", "尚敬", "闫妮 沙溢", "2,20", 1, 2006, 9.2, 10,
     "同福客栈里发生的一连串江湖趣事。"},
    {4, "老友记", "laoyouji", "凯文·布莱特", "詹妮弗·安妮斯顿", "2,3", 4, 1994, 9.4, 6,
     "六个好朋友在纽约的生活点滴。"},
    {5, "快乐大本营", "kuailedabenying", "何炅", "何炅 谢娜", "3,4", 1, 2011, 7.0, 4,
     "老牌综艺节目，明星嘉宾与主持人互动游戏。"},
    {5, "非诚勿扰", "feichengwurao", "孟非", "孟非 乐嘉", "1,8", 1, 2011, 6.8, 4,
     "大型婚恋交友节目。"},
    {5, "鲁豫有约", "luyuyouyue", "陈鲁豫", "陈鲁豫", "2", 1, 2010, 7.5, 3, "一对一深度访谈节目。"},
    {5, "中国达人秀", "zhongguodarenxiu", "金磊", "周立波 伊能静", "5", 1, 2010, 7.8, 4,
     "普通人展示才艺的选秀节目。"},
    {13, "喜羊羊与灰太狼", "xiyangyang", "黄伟明", "祖晴 张琳", "1,9", 1, 2005, 6.5, 10,
     "青青草原上羊和狼的斗智故事。"},
    {13, "海贼王", "haizeiwang", "宇田钢之助", "田中真弓", "3,4", 7, 1999, 9.3, 12,
     "少年路飞为成为海贼王而出海冒险。"},
    {13, "猫和老鼠", "maohelaoshu", "汉纳", "汤姆 杰瑞", "1,9", 4, 1940, 9.6, 8,
     "一只猫和一只老鼠永无休止的追逐。"},
    {13, "大闹天宫", "danaotiangong", "万籁鸣", "邱岳峰", "8,9", 1, 1961, 9.3, 1,
     "孙悟空大闹天宫的神话故事。"},
    {25, "舌尖上的中国", "shejianshang", "陈晓卿", "李立宏", "1", 1, 2012, 9.4, 7,
     "一部探索中国各地美食的纪录片。"},
    {25, "故宫", "gugong", "周兵", "王刚", "1", 1, 2005, 9.3, 12, "讲述紫禁城六百年历史的纪录片。"},
    {25, "地球脉动", "diqiumaidong", "阿拉斯泰尔", "大卫·爱登堡", "2", 6, 2006, 9.8, 11,
     "用镜头记录地球上壮丽的自然景观。"},
};

// Upload n takes title n. When more uploads are asked for than there are titles, the titles cycle
// with a number in brackets, and each upload gets the scid vexaclip followed by n + 1.
constexpr const char* kUploadTitles[] = {
    "我家阳台的日落", "周末骑行记录",   "学做红烧肉",
    "公园里的广场舞", "小猫第一次见雪", "毕业旅行vlog",
};

// Authors cycle through these names: a clip at position n takes entry n % 8 and an upload takes
// entry (n + 3) % 8, so the first upload gets the fourth name.
constexpr const char* kNicknames[] = {
    "江南小雨", "北京的风", "球迷老王",   "爱看电影的猫",
    "路人甲",   "深夜食堂", "快乐的小鱼", "追剧达人",
};

constexpr const char* kCommentLines[] = {
    "太精彩了，顶一个！", "第一次在手机上看，很流畅。", "这个必须转发。",
    "哈哈哈笑死我了",     "支持一下，期待后续报道。",   "画质不错，赞！",
    "同感，说得太对了。", "有人和我一起看吗？",
};

}  // namespace

// Returning a built-in array builds a span of its full length, so no table's size is written down
// twice.
std::span<const ClipText> ClipTexts() {
    return kClips;
}
std::span<const MusicText> MusicTexts() {
    return kMusic;
}
std::span<const ProgrammeText> ProgrammeTexts() {
    return kProgrammes;
}
// Spans of const char* const let callers read the strings but change neither the pointers nor the
// characters.
std::span<const char* const> UploadTitles() {
    return kUploadTitles;
}
std::span<const char* const> Nicknames() {
    return kNicknames;
}
std::span<const char* const> CommentLines() {
    return kCommentLines;
}

}  // namespace vexa::portal
