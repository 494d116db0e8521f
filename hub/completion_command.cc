// hub completion bash: a bash completion script for hub, made from hub's own
// command line so that it always knows every command and option: the
// commands, each one's options (and those of issues' list, add and remove),
// the values of --period, --task and --type, folders for DIR, files for -o,
// the keys of hub set, and the issue names of the package named as DIR (from
// `hub issues DIR list --names`, run by the hub being completed). The build
// writes it into build/share/bash-completion/completions/hub and cmake
// --install puts it under share/bash-completion/completions, where bash's
// completion finds it.
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "hub/commands.h"
#include "hub/package.h"
#include "hub/settings.h"

namespace hub {

namespace {

// The options of cmd and of its own subcommands, as two word lists: those
// that stand alone and those that take a value.
void OptionWords(const CLI::App& cmd, std::set<std::string>& flags, std::set<std::string>& valued) {
  for (const CLI::Option* opt : cmd.get_options()) {
    if (!opt->nonpositional()) continue;
    std::set<std::string>& into = opt->get_expected_min() == 0 ? flags : valued;
    for (const std::string& n : opt->get_lnames()) into.insert("--" + n);
    for (const std::string& n : opt->get_snames()) into.insert("-" + n);
  }
  for (const CLI::App* sub : cmd.get_subcommands([](const CLI::App*) { return true; }))
    OptionWords(*sub, flags, valued);
}

std::string Words(const std::set<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

std::string BashCompletion(const CLI::App& app) {
  std::vector<std::string> commands;
  std::ostringstream cases;
  for (const CLI::App* cmd : app.get_subcommands([](const CLI::App*) { return true; })) {
    commands.push_back(cmd->get_name());
    std::set<std::string> flags, valued;
    OptionWords(*cmd, flags, valued);
    std::string subs;
    for (const CLI::App* sub : cmd->get_subcommands([](const CLI::App*) { return true; }))
      subs += (subs.empty() ? "" : " ") + sub->get_name();
    cases << "    " << cmd->get_name() << ") flags=\"" << Words(flags) << "\"; valued=\""
          << Words(valued) << "\"; subs=\"" << subs << "\" ;;\n";
  }
  std::string letters;
  for (const TaskLetter& t : TaskLetters()) letters += std::string(letters.empty() ? "" : " ") + t.letter;
  std::string keys;
  const Json settings = SettingsJson(qm::SharedBlock{});
  for (const auto& [key, value] : settings.items()) keys += (keys.empty() ? "" : " ") + key;
  std::string command_words;
  for (const std::string& c : commands) command_words += (command_words.empty() ? "" : " ") + c;

  std::ostringstream s;
  s << "# bash completion for hub, made by `hub completion bash` (hub " QM_VERSION ").\n"
       "_hub_issue_names() {\n"
       "  local dir=$1\n"
       "  # Only a leading ~/ is expanded: the word is never evaluated.\n"
       "  [[ $dir == \"~/\"* ]] && dir=\"$HOME/${dir#\"~/\"}\"\n"
       "  [[ -f $dir/block.json ]] || return 0\n"
       "  \"$2\" issues \"$dir\" list --names 2>/dev/null\n"
       "}\n"
       "\n"
       "_hub() {\n"
       "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
       "  local hub=${COMP_WORDS[0]} cmd=\"\" at=0 i\n"
       "  COMPREPLY=()\n"
       "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
       "    case ${COMP_WORDS[i]} in\n"
       "      -*) ;;\n"
       "      *) cmd=${COMP_WORDS[i]}; at=$i; break ;;\n"
       "    esac\n"
       "  done\n"
       "  if [[ -z $cmd ]]; then\n"
       "    COMPREPLY=($(compgen -W \""
    << command_words
    << " --help --version\" -- \"$cur\"))\n"
       "    return 0\n"
       "  fi\n"
       "  local flags=\"\" valued=\"\" subs=\"\"\n"
       "  case $cmd in\n"
    << cases.str()
    << "    *) return 0 ;;\n"
       "  esac\n"
       "  case $prev in\n"
       "    --period) COMPREPLY=($(compgen -W \"D W M\" -- \"$cur\")); return 0 ;;\n"
       "    --task) COMPREPLY=($(compgen -W \""
    << letters
    << "\" -- \"$cur\")); return 0 ;;\n"
       "    --type) COMPREPLY=($(compgen -W \"S X V O B T M W\" -- \"$cur\")); return 0 ;;\n"
       "    -o|--output) COMPREPLY=($(compgen -f -- \"$cur\")); return 0 ;;\n"
       "  esac\n"
       "  if [[ \" $valued \" == *\" $prev \"* ]]; then return 0; fi\n"
       "  if [[ $cur == -* ]]; then\n"
       "    COMPREPLY=($(compgen -W \"$flags $valued\" -- \"$cur\"))\n"
       "    return 0\n"
       "  fi\n"
       "  # The words before this one that are not options or their values:\n"
       "  # DIR first, then the command's own.\n"
       "  local words=() w\n"
       "  for ((i = at + 1; i < COMP_CWORD; i++)); do\n"
       "    w=${COMP_WORDS[i]}\n"
       "    if [[ $w == -* ]]; then\n"
       "      [[ \" $valued \" == *\" $w \"* ]] && ((i++))\n"
       "      continue\n"
       "    fi\n"
       "    words+=(\"$w\")\n"
       "  done\n"
       "  if ((${#words[@]} == 0)); then\n"
       "    COMPREPLY=($(compgen -d -- \"$cur\"))\n"
       "    compopt -o filenames 2>/dev/null\n"
       "    return 0\n"
       "  fi\n"
       "  local names\n"
       "  case $cmd in\n"
       "    show|chart|history)\n"
       "      [[ $cmd != history && ${#words[@]} -gt 1 ]] && return 0\n"
       "      names=$(_hub_issue_names \"${words[0]}\" \"$hub\")\n"
       "      COMPREPLY=($(compgen -W \"$names\" -- \"$cur\")) ;;\n"
       "    issues)\n"
       "      if ((${#words[@]} == 1)); then\n"
       "        COMPREPLY=($(compgen -W \"$subs\" -- \"$cur\"))\n"
       "      elif ((${#words[@]} == 2)) && [[ ${words[1]} == add || ${words[1]} == remove ]]; then\n"
       "        names=$(_hub_issue_names \"${words[0]}\" \"$hub\")\n"
       "        COMPREPLY=($(compgen -W \"$names\" -- \"$cur\"))\n"
       "      fi ;;\n"
       "    set)\n"
       "      ((${#words[@]} == 1)) && COMPREPLY=($(compgen -W \""
    << keys
    << "\" -- \"$cur\")) ;;\n"
       "    completion)\n"
       "      COMPREPLY=($(compgen -W \"bash\" -- \"$cur\")) ;;\n"
       "  esac\n"
       "  return 0\n"
       "}\n"
       "complete -F _hub hub\n";
  return s.str();
}

}  // namespace

void AddCompletionCommand(CLI::App& app, Hub& hub) {
  auto shell = std::make_shared<std::string>();
  CLI::App* cmd = app.add_subcommand(
      "completion", "prints a shell completion script for hub's commands, options and issue names");
  cmd->add_option("SHELL", *shell, "bash")->required()->check(CLI::IsMember({"bash"}));
  cmd->footer("cmake --install installs it for bash; for one shell: source <(hub completion bash)");
  cmd->callback([shell, &app, &hub] { hub.out << BashCompletion(app); });
}

}  // namespace hub
