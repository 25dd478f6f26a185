// The mixer's record on the disk: what is written is read back, a slot torn or overwritten by
// anything else leaves the one before it, and a file nobody can trust is an unknown state.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "control/mixer_record.h"
#include "support/temp_dir.h"

namespace blend::test {
namespace {

MixerRecord sample(int left) {
  MixerRecord r;
  r.order = std::string(24, 'D') + std::string(24, 'L');
  r.left = left;
  r.mixer = MixerRecord::Mixer::Loading;
  r.mixerBatch = left + 1;
  r.hoppers[0].done = left + 1;
  r.hoppers[1].done = left;
  r.hoppers[1].emptying = 137.1;
  return r;
}

void spoil(const std::filesystem::path& path, off_t at, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

TEST(MixerRecord, TheNewestWholeSlotIsReadAndATornOneLeavesTheOneBefore) {
  TempDir dir;
  const auto path = dir / "MIXSTATE.DAT";
  {
    MixerRecordFile file(path);
    EXPECT_EQ(file.read().state, MixerRecordFile::State::Missing);
    ASSERT_TRUE(file.write(sample(1)));
    ASSERT_TRUE(file.write(sample(2)));
  }
  EXPECT_EQ(std::filesystem::file_size(path), 2 * kMixerSlotSize);
  MixerRecordFile again(path);
  auto reading = again.read();
  ASSERT_EQ(reading.state, MixerRecordFile::State::Known);
  EXPECT_EQ(reading.record, sample(2));
  EXPECT_FALSE(reading.record.idle());

  // A later write through a file opened without reading first still goes to the older slot.
  {
    MixerRecordFile writer(path);
    ASSERT_TRUE(writer.write(sample(3)));
  }
  EXPECT_EQ(MixerRecordFile(path).read().record, sample(3));

  // The newest slot cut short mid-write: the one before it is read.
  const std::uint64_t newest = 3;
  spoil(path, static_cast<off_t>((newest % 2) * kMixerSlotSize + 60), std::string(30, '\0'));
  reading = MixerRecordFile(path).read();
  ASSERT_EQ(reading.state, MixerRecordFile::State::Known);
  EXPECT_EQ(reading.record, sample(2));

  // Both slots spoilt, or the file overwritten by something else: nobody knows.
  spoil(path, static_cast<off_t>(((newest + 1) % 2) * kMixerSlotSize + 40), "7");
  EXPECT_EQ(MixerRecordFile(path).read().state, MixerRecordFile::State::Damaged);
  std::ofstream(path, std::ios::trunc) << "hello\n";
  EXPECT_EQ(MixerRecordFile(path).read().state, MixerRecordFile::State::Damaged);
}

TEST(MixerRecord, ASlotThatDoesNotSayExactlyWhatItMeansIsRefused) {
  const std::string good = mixerSlotText(sample(4), 9);
  const auto parsed = parseMixerSlot(good);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->first, sample(4));
  EXPECT_EQ(parsed->second, 9u);
  MixerRecord idle;
  idle.order = std::string(48, 'X');
  EXPECT_TRUE(idle.idle());

  // Each change below keeps the slot's size; the check sum or the reading refuses it.
  const std::pair<std::string, std::string> changes[] = {
      {"LEFT 4", "LEFT 5"}, {"MIXER LOADING", "MIXER FILLING"}, {"H2 4 137.100", "H2 4 13x.100"},
      {"SEQ 9", "SEQ 8"}};
  for (const auto& [from, to] : changes) {
    SCOPED_TRACE(to);
    std::string bad = good;
    const auto at = bad.find(from);
    ASSERT_NE(at, std::string::npos);
    bad.replace(at, from.size(), to);
    EXPECT_FALSE(parseMixerSlot(bad));
  }
  EXPECT_FALSE(parseMixerSlot(good.substr(1) + " "));
}

TEST(MixerRecord, AFileThatCannotBeReadOrWrittenSaysWhy) {
  TempDir dir;
  const auto folder = dir / "work";
  std::filesystem::create_directories(folder / "MIXSTATE.DAT");  // a folder where the file goes
  MixerRecordFile file(folder / "MIXSTATE.DAT");
  const auto reading = file.read();
  EXPECT_NE(reading.state, MixerRecordFile::State::Known);
  EXPECT_FALSE(file.write(sample(1)));
  EXPECT_FALSE(file.why().empty());
}

}  // namespace
}  // namespace blend::test
