// Linked into each Windows test program: what it writes is its process's own, so that
// two test runs at once in one prefix both pass. HKEY_LOCAL_MACHINE is a key under
// HKEY_CURRENT_USER named for the process (not volatile: the tests make keys in it),
// and the temporary files named for the process (host_helpers::TempFilePath, and names
// made from those) are removed at the end, those of a failed test too.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "host_helpers.h"

namespace {

constexpr const char* kTestsKey = "Software\\QuintavoExtract tests";

class ProcessOwn : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, KeyName().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                                  nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegOverridePredefKey(HKEY_LOCAL_MACHINE, key_), ERROR_SUCCESS);
    }
    void TearDown() override {
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
        RegCloseKey(key_);
        RegDeleteTreeA(HKEY_CURRENT_USER, KeyName().c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, kTestsKey);  // fails while another run's key is in it
        DeleteTemporaryFiles();
    }

private:
    static std::string KeyName() { return std::string(kTestsKey) + "\\" + std::to_string(GetCurrentProcessId()); }

    // Every file that TempFilePath named, and any named on from such a name.
    static void DeleteTemporaryFiles() {
        std::string pattern = host_helpers::TempFilePath("*."), folder = pattern.substr(0, pattern.rfind('\\') + 1);
        WIN32_FIND_DATAA found;
        HANDLE find = FindFirstFileA((pattern + "*").c_str(), &found);
        if (find == INVALID_HANDLE_VALUE)
            return;
        do
            DeleteFileA((folder + found.cFileName).c_str());
        while (FindNextFileA(find, &found));
        FindClose(find);
    }

    HKEY key_ = nullptr;
};

testing::Environment* const g_processOwn = testing::AddGlobalTestEnvironment(new ProcessOwn);

}  // namespace
