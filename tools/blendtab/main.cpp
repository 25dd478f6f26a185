// blendtab: the administrator's command-line tool over the station's data.
#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "eval_command.h"
#include "maintenance_commands.h"
#include "table_commands.h"

namespace {

using blend::Command;

// Built once. Each entry holds the name, synopsis, help, flag options, valued options, two numbers
// and the function that runs it. The order here is the order of the listing, and the search in
// main takes the first exact match. Every help text ends in a newline, because commandHelp adds
// none. The maintenance entries end with the exit-status macro, joined to the help as adjacent
// string literals.
const std::vector<Command>& commands() {
  static const std::vector<Command> list = {
      {"install", "DIR [--demo]",
       "Makes DIR an installation: MAIN.INI (kept when present; made with the paths\n"
       ".\\DATA\\, .\\BACKUP\\ and .\\WORK\\ when not), the four directories, and every\n"
       "permanent table that is missing, empty, with its index; CONSEC gets record 1.\n"
       "Existing tables are never touched. --demo makes the whole demo: its MAIN.INI,\n"
       "DocFile.TXT, label and ticket templates and report definitions where missing, and\n"
       "demo rows in the empty tables (users ADMIN/ADMIN, OPER/1234, VIEW/1111, companies,\n"
       "materials, formulas, work documents...).\n",
       {"--demo"}, {}, 1, 1, blend::installCommand},
      {"dump", "TABLE",
       "Writes the table as CSV in UTF-8 to standard output, in record order; the first\n"
       "column is \"*\" for a record marked deleted. TABLE is a .dbf file, with or without\n"
       "its extension, in any letter case.\n",
       {}, {}, 1, 1, blend::dumpCommand},
      {"check", "TABLE [--repair]",
       "Reads the table and its index (TABLE.NTX beside it) without changing either: the\n"
       "field descriptors against the records (names of A-Z, 0-9 and _, known types, widths\n"
       "that fit the record), the header's count against the file, and every record's key,\n"
       "computed afresh, against the index (entries past the end, listed twice, under a\n"
       "stale key or out of order, records missing, a change a station left unfinished).\n"
       "A table of the station's own also has no blank live record and no two live records\n"
       "with the same code, document number or order line's or batch's identifiers.\n"
       "Exits 1 on anything found. --repair then puts right what can be without guessing,\n"
       "with the table opened exclusively, and says what it could not: the count made to\n"
       "match the file, blank live records and exact copies marked deleted (records that\n"
       "share a key but differ are left), lower-case field names upper-cased, and the index\n"
       "rebuilt with its own key (or the table's layout key).\n",
       {"--repair"}, {}, 1, 1, blend::checkCommand},
      {"reindex", "TABLE [KEY]",
       "Rebuilds TABLE.NTX with KEY, or the key it has, or the table's own key; the table\n"
       "is opened exclusively. A key that fails on a record, or cannot fit an index key,\n"
       "leaves the old index as it was and exits 1.\n",
       {}, {}, 1, 2, blend::reindexCommand},
      {"eval", "[--ini MAIN.INI] [--table TABLE [--record N]] [--set NAME=TEXT]... 'EXPRESSION'",
       "Prints the type and the value of a stored expression (UTF-8 in and out). Settings\n"
       "come from the MAIN.INI given (read only), or the defaults; --set publishes a named\n"
       "text; --table makes a table current (alias: its name), on record N (default 1).\n",
       {}, {"--ini", "--table", "--record", "--set"}, 1, 1, blend::evalCommand},
      // The station's maintenance for a nightly job (the same work as its dialogs).
      {"backup", "DIR --from DATE --to DATE [--name NAME] [--overwrite]",
       "Backs up the work data of the installation in DIR whose date lies in the range (dates\n"
       "DD/MM/YYYY or YYYY-MM-DD): documents by DATE into NAME1.dbf, order lines and batches by\n"
       "DOC_DATE into NAME2.dbf and NAME3.dbf in the back-up directory; records marked deleted\n"
       "are left out. NAME: up to 7 characters, default B and the first day as YYMMDD. A file\n"
       "that exists is overwritten only with --overwrite. Each copy is written, read back and\n"
       "only then put in place: a full disk leaves every file as it was.\n"
       BLENDTAB_MAINTENANCE_STATUSES,
       {"--overwrite"}, {"--from", "--to", "--name"}, 1, 1, blend::backupCommand},
      {"backup-codes", "DIR [--overwrite]",
       "Copies the six code tables of the installation in DIR into its back-up directory.\n"
       BLENDTAB_MAINTENANCE_STATUSES,
       {"--overwrite"}, {}, 1, 1, blend::backupCodesCommand},
      {"restore", "DIR (NAME | --codes) [--overwrite]",
       "Merges back-up set NAME into the work tables: a record whose key the table holds is\n"
       "left (recalled when marked deleted), any other added; restoring twice adds nothing. A\n"
       "safety set's records that were marked deleted come back marked. A table not restored\n"
       "is named with the reason. --codes puts the six code tables back from the back-up\n"
       "directory, each only when its file reads as that table (fields, size), only while no\n"
       "station has it open and only with --overwrite; their indexes are rebuilt on next use.\n"
       BLENDTAB_MAINTENANCE_STATUSES,
       {"--codes", "--overwrite"}, {}, 1, 2, blend::restoreCommand},
      {"delete", "DIR --from DATE --to DATE",
       "Deletes the work data of the installation in DIR whose date lies in the range, as the\n"
       "station's deletion does: documents by DATE, order lines and batches by DOC_DATE, from\n"
       "all three tables or from none. Each table is held alone (5 s); what is deleted, and the\n"
       "records already marked deleted that the tables' pack removes with it, is first written\n"
       "to a safety set DELnnnn in the back-up directory and read back (restore DIR DELnnnn\n"
       "brings it back). A table held elsewhere or a copy not written deletes nothing.\n"
       BLENDTAB_MAINTENANCE_STATUSES,
       {}, {"--from", "--to"}, 1, 1, blend::deleteCommand},
      {"repair", "DIR",
       "Packs and re-indexes every table of the installation in DIR, each opened exclusively;\n"
       "a table another station holds for 5 s is reported and the others go on. The records\n"
       "marked deleted that the packs remove are first kept in a safety set DELnnnn in the\n"
       "back-up directory; the end says how many each table lost.\n"
       BLENDTAB_MAINTENANCE_STATUSES,
       {}, {}, 1, 1, blend::repairCommand},
  };
  return list;
}

// Goes to stdout when help is asked for, and to stderr when the command line is wrong.
void listCommands(std::FILE* to) {
  std::fprintf(to, "usage: blendtab COMMAND [ARGS]\ncommands:\n");
  for (const Command& c : commands()) std::fprintf(to, "  %s %s\n", c.name, c.synopsis);
  std::fprintf(to, "'blendtab COMMAND --help' tells what a command does.\n");
}

// Prints the help as it stands after the usage line.
void commandHelp(std::FILE* to, const Command& c) {
  std::fprintf(to, "usage: blendtab %s %s\n%s", c.name, c.synopsis, c.help);
}

// Looks for --help or -h among the command's words before they are parsed. The scan stops at "--",
// so a --help after it is left to the argument parser.
bool asksForHelp(const std::vector<std::string>& words) {
  for (const std::string& w : words) {
    if (w == "--") return false;
    if (w == "--help" || w == "-h") return true;
  }
  return false;
}

}  // namespace

// Exit status: 2 with no words, an unknown command or arguments the parser rejects; 0 for any
// help; otherwise whatever the command returns.
int main(int argc, char** argv) {
  const std::vector<std::string> words(argv + 1, argv + argc);
  if (words.empty()) {
    listCommands(stderr);
    return 2;
  }
  // "help eval" prints eval's help to stdout. A name that matches no command, or no name at all,
  // prints the command list, still with status 0.
  if (words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
    if (words.size() > 1)
      for (const Command& c : commands())
        if (words[1] == c.name) return commandHelp(stdout, c), 0;
    listCommands(stdout);
    return 0;
  }
  // Case-sensitive: "Dump" matches no command.
  for (const Command& c : commands()) {
    if (words[0] != c.name) continue;
    const std::vector<std::string> rest(words.begin() + 1, words.end());
    // Checked before parsing, so asking for help succeeds even when the other arguments would be
    // rejected.
    if (asksForHelp(rest)) return commandHelp(stdout, c), 0;
    blend::CommandArgs args;
    std::string error;
    // On failure the parser's message and the command's usage go to stderr, with status 2.
    if (!blend::parseCommandArgs(c, rest, args, error)) {
      std::fprintf(stderr, "blendtab %s: %s\n", c.name, error.c_str());
      commandHelp(stderr, c);
      return 2;
    }
    return c.run(args);
  }
  // Neither help nor a known command.
  std::fprintf(stderr, "blendtab: unknown command '%s'\n", words[0].c_str());
  listCommands(stderr);
  return 2;
}
