// A document's bytes as the parser gets them: the file's whole content,
// also when threads read it in pieces of huge pages, in memory of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "FileBytes.hpp"
#include "RunProgram.hpp"

using trovtest::MakeTempDir;
using trovtest::WriteText;

TEST(FileBytes, HoldTheWholeFileInMemoryOfTheirOwn)
{
    const std::string dir = MakeTempDir();
    for (const std::size_t size : {std::size_t(1), std::size_t(10000), (std::size_t(2) << 20) + 1, std::size_t(5) << 20})
    {
        std::string content(size, ' ');
        for (std::size_t i = 0; i < size; ++i)
        {
            content[i] = static_cast<char>('a' + (i * 7919 + i / 4096) % 26);
        }
        const std::string path = dir + "/doc.dae";
        WriteText(path, content);
        {
            FileBytes bytes(path.c_str());
            ASSERT_TRUE(bytes.Read()) << size;
            ASSERT_EQ(bytes.Size(), size);
            EXPECT_TRUE(std::string(bytes.Data(), bytes.Size()) == content) << size;
            bytes.Data()[0] = '<';
        }
        EXPECT_EQ(FileBytes(path.c_str()).Data()[0], content[0]) << "a write reached the file";
    }
    WriteText(dir + "/empty.dae", "");
    const FileBytes empty((dir + "/empty.dae").c_str());
    EXPECT_TRUE(empty.Read());
    EXPECT_EQ(empty.Size(), 0u);
    EXPECT_FALSE(FileBytes((dir + "/missing.dae").c_str()).Read());
    std::filesystem::remove_all(dir);
}
