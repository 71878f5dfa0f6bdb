// A scratch folder per test, removed afterwards, with the data folders pointed into it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "persistence/data_path.h"
#include "tests/scratch_folder.h"

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_.emplace("persistence");
        root_ = scratch_->Path();
        std::filesystem::create_directories(root_ / "program");
        OverrideDataDirectories(DataDirectories{Folder("program"), Folder("user")});
    }
    void TearDown() override {
        OverrideDataDirectories(std::nullopt);
        scratch_.reset();
    }

    // A folder below the scratch root, ending in '/'.
    std::string Folder(const std::string& leaf) const { return (root_ / leaf).string() + "/"; }

    std::optional<ScratchFolder> scratch_;
    std::filesystem::path root_;
};
