// hub issues DIR list | add NAME --type T [--symbol S] [--news|--no-news] |
// remove NAME: the issue file without a hex editor.
#include <memory>
#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

#include "hub/block_io.h"
#include "hub/commands.h"
#include "hub/issues_edit.h"
#include "hub/package.h"
#include "hub/package_lock.h"
#include "run/last_update.h"

namespace hub {

namespace {

// The block's IssueFile and its bytes; false (status set) when either
// cannot be read. With lock, read under the package's lock, taken here and
// held for the write (false, 7, while another run holds it). A removal
// shifts the records after it, and a stopped history task names its issues
// by record number: with one waiting in lastupdt.dat, a removal is refused so
// that its resume does not fetch into the wrong issues' files.
bool ReadIssueFile(const std::string& dir, Hub& hub, std::string& path, std::string& bytes,
                   PackageLock* lock = nullptr, bool removing = false) {
  // The block is read in either branch below: by LockPackage when a lock is wanted, else by
  // ReadBlock alone, which is enough for a command that only reads.
  qm::SharedBlock block;
  Json json;
  std::string error;
  if (lock != nullptr) {
    if (!LockPackage(dir, hub, *lock, block, json)) return false;
  } else if (!ReadBlock(dir, block, json, error)) {
    hub.Fail(kExitNotDone, error);
    return false;
  }
  std::string record;
  const std::string record_path = qm::LastUpdatePath(block);
  // Only a removal looks at the stopped task. A record file that cannot be read counts as no task
  // waiting, and substr(0, 1) of an empty one gives an empty view instead of an error.
  if (removing && ReadWholeFile(record_path, record) &&
      IsHistoryLetter(std::string_view(record).substr(0, 1))) {
    hub.Fail(kExitNotDone, record_path +
                               " holds a stopped history task that names issues by their record "
                               "number: resume it first (hub run " + dir +
                               " --resume); nothing was changed");
    return false;
  }
  // Handed back so that the caller writes to the same file that was read here.
  path = block.IssueFile;
  if (!ReadWholeFile(path, bytes)) {
    hub.Fail(kExitNotDone, path + ": cannot read the issue file");
    return false;
  }
  return true;
}

// The message is printed only after the file has been replaced, so a failed write never reports
// success.
void Write(Hub& hub, const std::string& path, const std::string& bytes, const std::string& done) {
  std::string error;
  if (!WriteFileReplacing(path, bytes, 0666, error)) {
    hub.Fail(kExitNotDone, error);
    return;
  }
  hub.out << done << "\n";
}

// The help of a command under `hub issues DIR`: its usage names DIR where
// it is typed, before the command, and says what it is.
class UnderDirFormatter : public CLI::Formatter {
 public:
  // Searches from the right, because the program's own path may hold the same text. "hub issues
  // add" becomes "hub issues DIR add". The name is a copy, so the insertion stays in this call.
  std::string make_usage(const CLI::App* app, std::string name) const override {
    const std::string under = "issues ";
    if (const size_t at = name.rfind(under); at != std::string::npos)
      name.insert(at + under.size(), "DIR ");
    return CLI::Formatter::make_usage(app, name);
  }
  // DIR belongs to the parent command, so the base class does not list it here. A command without
  // positionals of its own, such as list, gets no heading from the base class, and one is put in
  // front. Otherwise the DIR line goes right under the heading, before NAME, in the order they are
  // typed.
  std::string make_positionals(const CLI::App* app) const override {
    const std::string heading = "Positionals:\n";
    const std::string dir = "  DIR TEXT REQUIRED           the package folder (before the command)\n";
    std::string out = CLI::Formatter::make_positionals(app);
    const size_t at = out.find(heading);
    if (at == std::string::npos) return "\n" + heading + dir + out;
    return out.insert(at + heading.size(), dir);
  }
};

}  // namespace

// The three subcommands share one Options object, with name and period bound by both add and
// remove. That works because exactly one subcommand is accepted per call. The callbacks hold the
// shared pointers by value, so the options outlive this function, while the hub is held by
// reference.
void AddIssuesCommand(CLI::App& app, Hub& hub) {
  struct Options {
    std::string dir, name, type, symbol;
    std::string period = "D";
    bool news = false, no_news = false;
  };
  auto o = std::make_shared<Options>();
  CLI::App* cmd = app.add_subcommand("issues", "lists, adds, changes or removes issues of the "
                                               "issue file (list | add | remove)");
  cmd->require_subcommand(1, 1);
  cmd->add_option("DIR", o->dir, "the package folder")->required();

  CLI::App* list = cmd->add_subcommand("list", "the issues, one a line");
  auto json = std::make_shared<bool>(false), names = std::make_shared<bool>(false);
  CLI::Option* as_json = list->add_flag("--json", *json, "the records as one JSON document");
  list->add_flag("--names", *names, "only the issues' names, each once (for shell completion)")
      ->excludes(as_json);
  list->callback([o, json, names, &hub] {
    std::string path, bytes;
    // Takes no lock, as listing writes nothing.
    if (!ReadIssueFile(o->dir, hub, path, bytes)) return;
    if (*names) {
      for (const std::string& n : IssueNames(bytes)) hub.out << n << "\n";
    } else if (*json) {
      // ReadIssueFile hands back only the path and the bytes, so the block is read once more for
      // its HistoryPath.
      qm::SharedBlock block;
      Json ignored;
      std::string error;
      if (!ReadBlock(o->dir, block, ignored, error)) {
        hub.Fail(kExitNotDone, error);
        return;
      }
      hub.out << IssuesJson(bytes, block.HistoryPath).dump(2) << "\n";
    } else {
      PrintIssues(hub.out, bytes);
    }
  });

  CLI::App* add = cmd->add_subcommand(
      "add", "adds an issue, or changes the type, symbol and news flag of one that is there "
             "(the rest of its record kept)");
  add->add_option("NAME", o->name, "the issue's name, 1 to 8 characters")->required();
  // The option pointers are kept because the bound string alone cannot tell an option left out
  // from one given as empty text. Used as a condition, an option is true when it was given.
  CLI::Option* type = add->add_option("--type", o->type, "S X V O B T M W");
  CLI::Option* symbol = add->add_option("--symbol", o->symbol, "the service's symbol (the name)");
  CLI::Option* news = add->add_flag("--news", o->news, "fetch its headlines");
  add->add_flag("--no-news", o->no_news, "no headlines")->excludes(news);
  add->add_option("--period", o->period, "the period of its price history (a record each); D")
      ->type_name("D|W|M")
      ->check(CLI::IsMember({"D", "W", "M"}));
  // Builds the new file in memory, checks it, and only then writes it. The option pointers it
  // captures belong to the app, which is still there while it parses.
  add->callback([o, type, symbol, &hub] {
    IssueChange change;
    change.name = o->name;
    change.period = o->period[0];
    // Only what was given is put into the change, so an issue that is there can have one setting
    // altered without repeating the others.
    if (*type) {
      // Refuses an empty text as well as a longer one, so the index below is valid.
      if (o->type.size() != 1) {
        hub.Fail(kExitUsage, "--type is one letter: S X V O B T M W");
        return;
      }
      change.type = o->type[0];
    }
    if (*symbol) change.symbol = o->symbol;
    // With neither flag, change.news is not set at all, which differs from setting it to false.
    if (o->news) change.news = true;
    if (o->no_news) change.news = false;
    std::string path, bytes;
    // Declared in the callback so that it lives until after Write. A lock limited to the reading
    // step would let another run change the file in between, and that change would be overwritten.
    PackageLock lock;
    if (!ReadIssueFile(o->dir, hub, path, bytes, &lock)) return;
    bool added = false;
    // Comes before CheckIssueChange because the check needs to know whether the issue is new. The
    // result is only a string, so the messages below can say that nothing was changed.
    const std::string out = AddOrChangeIssue(bytes, change, added);
    if (const std::string why = CheckIssueChange(change, added); !why.empty()) {
      hub.Fail(kExitUsage, why + "; nothing was changed");
      return;
    }
    // Looks at the file as it would be after the change, not at the bytes read.
    if (const std::string why = CheckPriceFileName(out, change); !why.empty()) {
      hub.Fail(kExitUsage, why + "; nothing was changed");
      return;
    }
    Write(hub, path, out, (added ? "added " : "changed ") + o->name);
  });

  CLI::App* remove = cmd->add_subcommand(
      "remove", "removes an issue (the records after it move up one; refused while a stopped "
                "history task waits in lastupdt.dat)");
  const auto under_dir = std::make_shared<UnderDirFormatter>();
  // All three are typed after DIR, so all three need the adjusted help. They share one formatter,
  // which holds no state of its own.
  for (CLI::App* sub : {list, add, remove}) sub->formatter(under_dir);
  remove->add_option("NAME", o->name, "the issue's name")->required();
  remove->add_option("--period", o->period, "the record of this period; D")
      ->type_name("D|W|M")
      ->check(CLI::IsMember({"D", "W", "M"}));
  // Reads under the lock like add, and also asks ReadIssueFile to refuse when a stopped history
  // task waits. Name and period together pick the record, so removing the daily IBM leaves a
  // monthly IBM in place.
  remove->callback([o, &hub] {
    std::string path, bytes;
    PackageLock lock;
    if (!ReadIssueFile(o->dir, hub, path, bytes, &lock, /*removing=*/true)) return;
    bool found = false;
    const std::string out = RemoveIssue(bytes, o->name, o->period[0], found);
    // Without a match the file is not rewritten, and the period is named because the name may
    // exist under another one.
    if (!found) {
      hub.Fail(kExitUsage, "no issue named " + o->name + " of period " + o->period +
                               "; nothing was changed");
      return;
    }
    Write(hub, path, out, "removed " + o->name);
  });
}

}  // namespace hub
