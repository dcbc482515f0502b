// The words of the demo catalogue: titles, people and programmes, kept apart from the code
// that builds records from them.
#pragma once

#include <span>

namespace vexa::portal {

struct ClipText {
    int channel;
    const char* list_channel;  // "video", "v" or "edu"; nullptr for clips only top lists show
    const char* category;      // cat_1 or cat_4 of the unfiltered list
    const char* sub_category;  // the filter value that also lists it, or ""
    const char* title;
};

struct MusicText {
    const char* title;
    const char* artist;
    const char* style;    // st
    const char* area;     // ar
    const char* year;     // ag matches its beginning: 198, 199, 200, 2011
    const char* kind;     // ty
    const char* version;  // ve
};

struct ProgrammeText {
    int channel;
    const char* name;
    const char* name_fl;
    const char* director;
    const char* artist;
    const char* genres;  // genre numbers joined by ","
    int area;
    int year;
    double score;
    int episodes;
    const char* description;
};

std::span<const ClipText> ClipTexts();
std::span<const MusicText> MusicTexts();
std::span<const ProgrammeText> ProgrammeTexts();
std::span<const char* const> UploadTitles();
std::span<const char* const> Nicknames();
std::span<const char* const> CommentLines();

}  // namespace vexa::portal
