// A fresh folder for one test, removed with everything in it when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "support/test_files.h"

namespace korvane::testing {

struct TempFolder {
    TempFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "korvane-";
        name += info != nullptr ? std::string(info->test_suite_name()) + "-" + info->name()
                                : std::string("test");
        for (char& c : name) {
            if (c == '/' || c == '\\')
                c = '_';
        }
        // Other builds may run the same test at the same time.
        name += "-" + std::to_string(std::random_device()());
        path = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder() {
        std::error_code error;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, error);
        for (auto it = std::filesystem::recursive_directory_iterator(path, error);
             it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            // A link is removed, not followed: what it points to is not the test's.
            if (it->symlink_status(error).type() == std::filesystem::file_type::directory) {
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, error);
            }
        }
        std::filesystem::remove_all(path, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::filesystem::path path;
};

}  // namespace korvane::testing
