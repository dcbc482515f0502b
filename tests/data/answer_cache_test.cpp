// The answer cache on disk: what is stored is found with its time and validators, the least
// recently used go first once the cap is passed (also after a restart), and a damaged file is
// removed and never given.
#include "data/answer_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <set>

#include "platform/services/backup_exclusion.h"
#include "tests/support/temp_dir.h"

namespace vexa {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

// A time the file format keeps exactly: whole milliseconds.
Clock::time_point At(std::int64_t millis) {
    // Builds a time point from milliseconds since the clock's epoch.
    return Clock::time_point(std::chrono::milliseconds(millis));
}

// The etag is the text's byte length in quotes. "列表 a" is 3 + 3 + 1 + 1 = 8 bytes in UTF-8, hence
// "\"8\"" below.
AnswerCache::Entry Answer(const std::string& text, std::int64_t millis = 1700000000000) {
    return {text, At(millis), "\"" + std::to_string(text.size()) + "\"",
            "Tue, 14 Nov 2023 22:13:20 GMT"};
}

// The entry files in the folder, without the backup tag.
std::set<std::string> EntryFiles(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& file : fs::directory_iterator(folder)) {
        // Skips the backup tag file kept in the folder, so only entries are counted.
        if (file.path().filename() != kCacheDirTagName) {
            names.insert(file.path().filename().string());
        }
    }
    return names;
}

std::uint64_t EntryBytes(const std::string& folder) {
    std::uint64_t total = 0;
    for (const auto& file : fs::directory_iterator(folder)) {
        if (file.path().filename() != kCacheDirTagName) {
            // Counts each file as at least kMinimumFileBytes, so a tiny entry weighs one block.
            // The caps below are reckoned in these blocks.
            total += std::max<std::uint64_t>(file.file_size(), AnswerCache::kMinimumFileBytes);
        }
    }
    return total;
}

class AnswerCacheTest : public ::testing::Test {
protected:
    std::string Folder() const { return dir_.path() + "/answers"; }

    test::TempDir dir_{"vexa-answer-cache"};
};

TEST_F(AnswerCacheTest, KeepsTheAnswerWithItsTimeAndValidatorsInAnOwnerOnlyFile) {
    AnswerCache cache(Folder());
    EXPECT_FALSE(cache.find("GET http://p/a\n"));
    ASSERT_TRUE(cache.store("GET http://p/a\n", Answer("列表 a")));
    // The binary answer is built with an explicit length of 8 because the literal starts with a
    // NUL that would otherwise end it.
    ASSERT_TRUE(cache.store("GET http://p/b\n", Answer(std::string("\0binary\xff", 8), 5)));

    const auto a = cache.find("GET http://p/a\n");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->answer, "列表 a");
    EXPECT_EQ(a->fetchedAt, At(1700000000000));
    EXPECT_EQ(a->etag, "\"8\"");
    EXPECT_EQ(a->lastModified, "Tue, 14 Nov 2023 22:13:20 GMT");
    EXPECT_EQ(cache.find("GET http://p/b\n")->answer, std::string("\0binary\xff", 8));
    // Another method or body is another request.
    EXPECT_FALSE(cache.find("POST http://p/a\n"));
    EXPECT_FALSE(cache.find("GET http://p/a\nx"));

    // A new answer replaces the old one.
    ASSERT_TRUE(cache.store("GET http://p/a\n", Answer("newer", 1800000000000)));
    EXPECT_EQ(cache.find("GET http://p/a\n")->answer, "newer");
    EXPECT_EQ(cache.find("GET http://p/a\n")->fetchedAt, At(1800000000000));

    // Two keys give two files, even after a was replaced.
    EXPECT_EQ(EntryFiles(Folder()).size(), 2u);
    EXPECT_TRUE(isExcludedFromBackup(Folder()));
    for (const std::string& name : EntryFiles(Folder())) {
        struct stat info {};
        ASSERT_EQ(::stat((Folder() + "/" + name).c_str(), &info), 0);
        // Entry files are readable and writable by the owner only.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
    }
}

TEST_F(AnswerCacheTest, TheLeastRecentlyUsedGoOnceTheCapIsPassed) {
    // Room for ten small files, each counted as one block.
    const std::uint64_t cap = 10 * AnswerCache::kMinimumFileBytes;
    // Ten one-block entries fill the cap exactly.
    AnswerCache cache(Folder(), cap);
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(cache.store("k" + std::to_string(i), Answer("v" + std::to_string(i))));
    }
    ASSERT_TRUE(cache.find("k0"));  // now the most recently used
    // Finding k0 made it the most recent, so the eleventh entry evicts k1 instead.
    ASSERT_TRUE(cache.store("k10", Answer("v10")));
    EXPECT_FALSE(cache.find("k1"));
    EXPECT_TRUE(cache.find("k0"));
    // k2 is now the least recently used, so k11 evicts it.
    ASSERT_TRUE(cache.store("k11", Answer("v11")));
    EXPECT_FALSE(cache.find("k2"));
    for (const char* kept : {"k0", "k3", "k9", "k10", "k11"}) {
        EXPECT_TRUE(cache.find(kept)) << kept;
    }
    EXPECT_EQ(EntryFiles(Folder()).size(), 10u);
    EXPECT_LE(EntryBytes(Folder()), cap);

    // A larger answer takes the room of two.
    ASSERT_TRUE(cache.store("big", Answer(std::string(cap / 8 - 200, 'x'))));
    EXPECT_LE(EntryBytes(Folder()), cap);
    EXPECT_FALSE(cache.find("k4"));
    EXPECT_FALSE(cache.find("k5"));
    for (const char* kept : {"big", "k6", "k11"}) {
        EXPECT_TRUE(cache.find(kept)) << kept;
    }
}

TEST_F(AnswerCacheTest, AnAnswerOverAnEighthOfTheCapIsNotKept) {
    const std::uint64_t cap = 64 * AnswerCache::kMinimumFileBytes;
    AnswerCache cache(Folder(), cap);
    ASSERT_TRUE(cache.store("small", Answer("s")));
    // An answer one byte over an eighth of the cap is refused outright, and the small entry is
    // untouched.
    EXPECT_FALSE(cache.store("huge", Answer(std::string(cap / 8 + 1, 'x'))));
    EXPECT_FALSE(cache.find("huge"));
    EXPECT_TRUE(cache.find("small"));
}

TEST_F(AnswerCacheTest, WhatIsKeptAndItsOrderOfUseSurviveARestart) {
    const std::uint64_t cap = 3 * AnswerCache::kMinimumFileBytes;
    {
        AnswerCache cache(Folder(), cap);
        ASSERT_TRUE(cache.store("a", Answer("A")));
        ASSERT_TRUE(cache.store("b", Answer("B")));
        ASSERT_TRUE(cache.store("c", Answer("C")));
        // a is touched last, so after the restart b is the least recently used.
        ASSERT_TRUE(cache.find("a"));
    }
    AnswerCache reopened(Folder(), cap);
    // Storing d evicts b, which shows that the order of use was kept on disk.
    ASSERT_TRUE(reopened.store("d", Answer("D")));
    EXPECT_FALSE(reopened.find("b"));
    EXPECT_EQ(reopened.find("a")->answer, "A");
    EXPECT_EQ(reopened.find("c")->answer, "C");
    EXPECT_EQ(reopened.find("d")->answer, "D");

    // Opened with a smaller cap, the least recently used go at once: a, then c.
    AnswerCache smaller(Folder(), AnswerCache::kMinimumFileBytes);
    EXPECT_FALSE(smaller.find("a"));
    EXPECT_FALSE(smaller.find("c"));
    EXPECT_EQ(EntryFiles(Folder()).size(), 1u);
    EXPECT_TRUE(smaller.find("d"));
}

TEST_F(AnswerCacheTest, ADamagedFileIsRemovedAndNeverGiven) {
    struct Case {
        const char* what;
        std::function<void(const std::string& file, const std::string& otherFile)> damage;
    };
    // Reads a whole entry file, changes its bytes and writes them back.
    const auto rewrite = [](const std::string& file, const std::function<void(std::string&)>& f) {
        std::string bytes = test::ReadWholeFile(file);
        f(bytes);
        test::WriteWholeFile(file, bytes);
    };
    // Each case damages the list entry in its own way, and the other entry must survive untouched.
    const Case cases[] = {
        {"cut short by a byte",
         [&](const std::string& f, const std::string&) {
             rewrite(f, [](std::string& b) { b.pop_back(); });
         }},
        {"cut in the header",
         [&](const std::string& f, const std::string&) {
             rewrite(f, [](std::string& b) { b.resize(12); });
         }},
        {"empty", [](const std::string& f, const std::string&) { test::WriteWholeFile(f, ""); }},
        {"a byte of the answer changed",
         [&](const std::string& f, const std::string&) {
             rewrite(f, [](std::string& b) { b[b.size() - 40] ^= 1; });
         }},
        {"a length changed",
         [&](const std::string& f, const std::string&) {
             rewrite(f, [](std::string& b) { b[16] ^= 4; });
         }},
        {"a byte added",
         [&](const std::string& f, const std::string&) {
             rewrite(f, [](std::string& b) { b += '\n'; });
         }},
        {"another key's file under its name",
         [](const std::string& f, const std::string& other) {
             fs::copy_file(other, f, fs::copy_options::overwrite_existing);
         }},
        {"not ours at all",
         [](const std::string& f, const std::string&) {
             test::WriteWholeFile(f, std::string(200, 'z'));
         }},
    };
    for (const Case& c : cases) {
        // A separate folder per case keeps the damages apart.
        const std::string folder = dir_.path() + "/" + c.what;
        std::string file;
        std::string otherFile;
        {
            AnswerCache cache(folder);
            ASSERT_TRUE(cache.store("GET http://p/list\n", Answer(std::string(100, 'a'))));
            // Taken while the list entry is the only file, so the first name is its file. The
            // other file is found after the second store.
            file = folder + "/" + *EntryFiles(folder).begin();
            ASSERT_TRUE(cache.store("GET http://p/other\n", Answer("other")));
            for (const std::string& name : EntryFiles(folder)) {
                if (folder + "/" + name != file) {
                    otherFile = folder + "/" + name;
                }
            }
        }
        // The cache is closed by then, so the damage is exactly what the reopened cache finds on
        // disk.
        c.damage(file, otherFile);
        AnswerCache reopened(folder);
        EXPECT_FALSE(reopened.find("GET http://p/list\n")) << c.what;
        // The damaged file is deleted rather than kept.
        EXPECT_FALSE(fs::exists(file)) << c.what;
        EXPECT_TRUE(reopened.find("GET http://p/other\n")) << c.what;
    }
}

TEST(AnswerCacheKey, TheRandomNumberThatKeepsCachesAwayIsNoPartOfTheKey) {
    const auto key = [](const std::string& url, bool post = false) {
        HttpExchange exchange;
        exchange.url = url;
        exchange.post = post;
        exchange.body = post ? "a=1" : "";
        return AnswerCache::keyOf(exchange);
    };
    // The rnd parameter is dropped wherever it stands, together with its separator. grnd stays,
    // since only that exact name goes. When nothing is left, the question mark goes too.
    EXPECT_EQ(key("http://p/l?page=1&rnd=123"), "GET http://p/l?page=1\n");
    EXPECT_EQ(key("http://p/l?rnd=9&page=1&n=2"), "GET http://p/l?page=1&n=2\n");
    EXPECT_EQ(key("http://p/l?rnd=9"), "GET http://p/l\n");
    EXPECT_EQ(key("http://p/l?page=2&grnd=9"), "GET http://p/l?page=2&grnd=9\n");
    EXPECT_EQ(key("http://p/l"), "GET http://p/l\n");
    // A post key ends with its body after the newline.
    EXPECT_EQ(key("http://p/s", true), "POST http://p/s\na=1");
}

TEST_F(AnswerCacheTest, AWriteLeftUnfinishedIsClearedAway) {
    {
        AnswerCache cache(Folder());
        ASSERT_TRUE(cache.store("a", Answer("A")));
    }
    const std::string name = *EntryFiles(Folder()).begin();
    // A leftover temporary file named after an entry is removed on open, while a file of any other
    // name stays.
    dir_.WriteFile("answers/" + name + ".tmp-Ab12Cd", "half a fi");
    dir_.WriteFile("answers/notes.txt", "someone else's");
    AnswerCache reopened(Folder());
    EXPECT_EQ(reopened.find("a")->answer, "A");
    EXPECT_EQ(EntryFiles(Folder()), (std::set<std::string>{name, "notes.txt"}));
}

}  // namespace
}  // namespace vexa
