// A temporary folder for playlist files, removed after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Each test gets a fresh folder from mkdtemp, and TearDown removes it with everything in it.
class PlaylistTestDir : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vexa-playlist-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Overwrites in binary mode, so CR bytes and NULs reach the file unchanged. The path is
    // returned even when the write fails.
    std::string Write(const char* name, const std::string& text) const {
        std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // A missing file reads as an empty string.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string Path(const char* name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
};
