#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "command_fixture.hpp"
#include "files/disk_stamp.hpp"
#include "recovery/recovery_store.hpp"

using namespace qf::commands;
using qf::test::read_file;
using qf::test::write_file;

namespace {

// Programs over one data folder: each is a store of its own (its own token and locks) over the same folders.
class RecoveryOwners : public qf::test::CommandTest {
 protected:
  std::filesystem::path file = data / "recovery.json";
  std::filesystem::path folder = data / "recovery";
  qf::recovery::RecoveryStore first{file, folder};
  qf::recovery::RecoveryStore second{file, folder};
  const std::optional<std::string> none;
  const std::string script = "/w/pilot.fountain";

  CommandResult write_script(const qf::recovery::RecoveryStore& store, const std::string& text, std::uint64_t at) {
    return write_recovery(text, script, std::string("pilot.fountain"), 1u, at, store);
  }
  std::filesystem::path copy_file(const std::string& id) const { return folder / (id + ".json"); }
  static std::string id_of(const CommandResult& written) { return (*written)["copyId"].get<std::string>(); }
  // The ids a start of `store` would offer.
  static CommandValue offered(const qf::recovery::RecoveryStore& store) {
    const auto newest = read_recovery(store).value();
    return newest.is_null() ? CommandValue::array() : newest["copyIds"];
  }
  // A copy an ended program left (an earlier version's name: no token, no process id).
  std::string left_copy(const std::string& text) {
    const std::string id = "script-" + qf::files::sha256_hex(text);
    std::filesystem::create_directories(folder);
    write_file(copy_file(id), R"({"contents":")" + text + R"(","path":null,"name":null,"baseModifiedMs":null,"savedAtMs":1})");
    return id;
  }
};

// One script open in two programs: a line typed in the second, one in the first, Save in the first (its copy
// removed), then the second is killed: the second's copy is still there, with its line.
TEST_F(RecoveryOwners, TwoProgramsWithOneScriptOpenKeepACopyEach) {
  const auto theirs = write_script(second, "FADE IN:\nTHE SECOND'S LINE\n", 10u);
  const auto mine = write_script(first, "FADE IN:\nTHE FIRST'S LINE\n", 20u);
  ASSERT_TRUE(theirs && mine);
  EXPECT_NE(id_of(theirs), id_of(mine));
  ASSERT_TRUE(clear_recovery(first, id_of(mine)));
  EXPECT_FALSE(std::filesystem::exists(copy_file(id_of(mine))));
  const auto kept = qf::recovery::parse(read_file(copy_file(id_of(theirs))));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->contents, "FADE IN:\nTHE SECOND'S LINE\n");
  EXPECT_EQ(kept->writer_id, second.owner->token());
  // While the second runs its copy is its own: the first does not offer it.
  EXPECT_EQ(offered(first), CommandValue::array());
  // An earlier version's copy of a saved script, named by the digest alone, is still offered.
  const auto earlier = left_copy("EARLIER");
  EXPECT_EQ(offered(first), CommandValue::array({earlier}));
}

// A program killed while it had copies: while it ran they were not offered to another; once it is gone (its
// lock went with it) they are, and the lock file it left is removed.
TEST_F(RecoveryOwners, ACopyIsOfferedOnlyOnceItsProgramHasEnded) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t other = ::fork();
  if (other == 0) {
    const qf::recovery::RecoveryStore own{file, folder};
    const bool ok = write_recovery("KILLED", std::string("/w/killed.fountain"), none, std::nullopt, 5u, own).has_value();
    const char byte = ok ? 'y' : 'n';
    (void)!::write(ready[1], &byte, 1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(byte, 'y');
  const auto lock_files = [&] {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) count += entry.path().extension() == ".lock";
    return count;
  };
  EXPECT_EQ(offered(first), CommandValue::array());
  EXPECT_EQ(lock_files(), 1u);
  ::kill(other, SIGKILL);
  int status = 0;
  ::waitpid(other, &status, 0);
  const auto ids = offered(first);
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(read_recovery(first, ids[0].get<std::string>()).value()["contents"], "KILLED");
  EXPECT_EQ(lock_files(), 0u);
}

// Two programs started at the same moment: a copy one of them has read (to offer it) is not the other's to
// offer, until the first removes it or ends. A program ending cleanly removes its lock file.
TEST_F(RecoveryOwners, ACopyTakenByOneProgramIsNotOfferedByAnother) {
  const auto older = left_copy("OLDER");
  qf::test::set_modified_ms(copy_file(older), 1'000);
  const auto newer = left_copy("NEWER");
  qf::test::set_modified_ms(copy_file(newer), 2'000);
  auto third = std::make_unique<qf::recovery::RecoveryStore>(qf::recovery::RecoveryStore{file, folder});

  const auto taken = read_recovery(first).value();
  EXPECT_EQ(taken["contents"], "NEWER");
  EXPECT_EQ(taken["copyIds"], CommandValue::array({newer, older}));
  // The other start passes over it to the next; asked for it by name, it answers none.
  const auto other = read_recovery(second).value();
  EXPECT_EQ(other["contents"], "OLDER");
  EXPECT_EQ(read_recovery(second, newer).value(), nullptr);
  EXPECT_EQ(read_recovery(first, older).value(), nullptr);
  // Taken again by the program that has it (a page loaded anew), and by none once both are taken.
  EXPECT_EQ(read_recovery(first, newer).value()["contents"], "NEWER");
  EXPECT_EQ(read_recovery(*third).value(), nullptr);

  // The second program recovered "OLDER" and wrote its own copy in its place; the first ends.
  ASSERT_TRUE(write_recovery("OLDER AND MORE", none, none, std::nullopt, 3u, second, std::nullopt, none, std::string("w2")));
  ASSERT_TRUE(clear_recovery(second, older));
  const auto lock_of_first = folder / ("owner-" + first.owner->token() + ".lock");
  ASSERT_TRUE(write_recovery("x", none, none, std::nullopt, 4u, first, std::nullopt, none, std::string("w1")));
  EXPECT_TRUE(std::filesystem::exists(lock_of_first));
  ASSERT_TRUE(clear_recovery(first, "new-w1"));
  first.owner.reset();
  EXPECT_FALSE(std::filesystem::exists(lock_of_first));
  EXPECT_EQ(read_recovery(*third).value()["contents"], "NEWER");
  EXPECT_EQ(offered(*third), CommandValue::array({newer}));  // "new-w2" is the second's, still running
}

// The folder is this program's own: a link or anything but a regular file planted in it is not read, not
// followed and not offered; a folder or copy given wider modes is put back to 0700 and 0600.
TEST_F(RecoveryOwners, LinksAreNotFollowedAndWidenedModesArePutBack) {
  const std::string record = R"({"contents":"OUTSIDE","path":null,"name":null,"baseModifiedMs":null,"savedAtMs":1})";
  write_file(dir / "outside.json", record);
  std::filesystem::create_directories(folder);
  const std::string linked = "script-" + std::string(64, 'a');
  const std::string fifo = "script-" + std::string(64, 'b');
  std::filesystem::create_symlink(dir / "outside.json", copy_file(linked));
  ASSERT_EQ(::mkfifo(copy_file(fifo).c_str(), 0600), 0);
  std::filesystem::create_symlink(dir / "outside.json", file);  // the earlier version's single copy
  const auto real = left_copy("REAL");
  ::chmod(copy_file(real).c_str(), 0644);
  ::chmod(folder.c_str(), 0755);

  EXPECT_EQ(offered(first), CommandValue::array({real}));
  for (const auto& id : {linked, fifo, std::string("recovery")}) EXPECT_EQ(read_recovery(first, id).value(), nullptr) << id;
  EXPECT_EQ(qf::test::mode_of(folder), 0700u);
  EXPECT_EQ(qf::test::mode_of(copy_file(real)), 0600u);
  // A copy widened after the listing is put back when it is read.
  ::chmod(copy_file(real).c_str(), 0666);
  EXPECT_EQ(read_recovery(second, real).value(), nullptr);  // the first has it
  EXPECT_EQ(read_recovery(first, real).value()["contents"], "REAL");
  EXPECT_EQ(qf::test::mode_of(copy_file(real)), 0600u);
  // Clearing a planted link removes the link, never what it leads to.
  ASSERT_TRUE(clear_recovery(first, linked));
  EXPECT_FALSE(std::filesystem::is_symlink(copy_file(linked)));
  EXPECT_EQ(read_file(dir / "outside.json"), record);
}

// The names a copy may have: the digest of a path alone (an earlier version's) or with a writer's token.
TEST_F(RecoveryOwners, CopyIdsCarryTheWritersToken) {
  const std::string digest(64, 'c');
  const std::string token = first.owner->token();
  EXPECT_EQ(qf::recovery::copy_id_for(script, none, token), "script-" + qf::files::sha256_hex(script) + "-" + token);
  EXPECT_NE(first.owner->token(), second.owner->token());
  const std::pair<std::string, bool> cases[] = {
      {"script-" + digest, true},
      {"script-" + digest + "-" + token, true},
      {"script-" + digest + "-", false},
      {"script-" + digest + "-" + token.substr(1), false},
      {"script-" + digest + "-" + std::string(16, 'G'), false},
      {"script-" + digest + "-" + token + "0", false},
      {"script-" + digest + "-../" + token.substr(3), false},
  };
  for (const auto& [id, valid] : cases) EXPECT_EQ(qf::recovery::is_copy_id(id), valid) << id;
}

}  // namespace
