// Points the app's data folder at a private temporary folder for one test.
#pragma once

#include "platform/services/app_data_folder.h"
#include "tests/platform/services/scratch_filesystem.h"

namespace vexa::test {

class StoreTestFolder {
public:
    StoreTestFolder() { setAppDataFolder(folder_.path()); }
    ~StoreTestFolder() { setAppDataFolder({}); }
    const std::filesystem::path& path() const { return folder_.path(); }

private:
    ScratchFolder folder_;
};

}  // namespace vexa::test
