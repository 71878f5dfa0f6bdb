// A scratch folder per test, removed afterwards, with the data folders pointed into it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "persistence/data_path.h"

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("bdz-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "program");
        OverrideDataDirectories(DataDirectories{Folder("program"), Folder("user")});
    }
    void TearDown() override {
        OverrideDataDirectories(std::nullopt);
        std::filesystem::remove_all(root_);
    }

    // A folder below the scratch root, ending in '/'.
    std::string Folder(const std::string& leaf) const { return (root_ / leaf).string() + "/"; }

    std::filesystem::path root_;
};
