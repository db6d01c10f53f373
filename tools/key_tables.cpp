// voltwise-key-tables: the README's key tables, made from the pages' own key tables (each page
// visited with the headless runner, as a student would reach it).
//   voltwise-key-tables --write README.md   puts the tables in
//   voltwise-key-tables --check README.md   exit status 1 and one line when they differ
// The tables stand between "<!-- keys PROGRAM -->" and "<!-- end keys -->" lines.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app/page_catalogue.h"
#include "common/display/output_file.h"
#include "common/host_keys.h"
#include "platform/headless/runner.h"

namespace voltwise {
namespace {

// A label as the README shows keys: in code spans, so that * and / stay as they are.
std::string shown_labels(const std::string& labels) {
  std::string out;
  std::istringstream in(labels);
  std::string one;
  while (in >> one) {
    if (!out.empty()) out += ' ';
    out += "`" + one + "`";
  }
  return out;
}

// A list the program's pages go back to (the main menu, the power-supply menu).
bool is_a_menu(const PageRoute& page) {
  const auto pages = page_catalogue();
  return std::any_of(pages.begin(), pages.end(),
                     [&](const PageRoute& p) { return p.back_to == page.title; });
}

// The pages of `program` in the catalogue's order, its menu after its pages.
std::vector<const PageRoute*> pages_of(const std::string& program) {
  std::vector<const PageRoute*> pages;
  for (const PageRoute& p : page_catalogue())
    if (p.program == program) pages.push_back(&p);
  std::stable_partition(pages.begin(), pages.end(),
                        [](const PageRoute* p) { return !is_a_menu(*p); });
  return pages;
}

// One table: a row a page of `program`.
Result<std::string> table_for(const std::string& program, const std::string& dir) {
  std::string out = "| page | keys |\n|---|---|\n";
  bool any = false;
  for (const PageRoute* page : pages_of(program)) {
    const PageRoute& p = *page;
    const std::filesystem::path run_dir = std::filesystem::path(dir) / "run";
    std::filesystem::remove_all(run_dir);
    std::filesystem::create_directories(run_dir);
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.is_regular_file()) std::filesystem::copy_file(e.path(), run_dir / e.path().filename());
    if (!p.handoff.empty()) std::ofstream(run_dir / "ZEMOPATH.TXT") << p.handoff;
    HeadlessOptions o;
    o.dir = run_dir.string();
    o.program = std::string(p.program);
    o.keys = std::string(p.keys) + "{IDLE 3}";
    const HeadlessResult r = run_headless(o);
    if (r.exit_status != 0 || r.page_titles.empty() || r.page_titles.back() != p.title)
      return fail(std::string(p.title) + ": the page was not reached (" + r.message + ")");
    std::string keys;
    for (const KeyGroup& g : key_groups(r.page.keys, " ", Grouping::ByMeaning)) {
      if (!keys.empty()) keys += "; ";
      keys += shown_labels(g.labels) + " " + g.word;
      if (!g.does.empty()) keys += ": " + std::string(g.does);
    }
    out += "| " + std::string(p.title) + " | " + keys + " |\n";
    any = true;
  }
  if (!any) return fail(program + ": no pages");
  return out;
}

}  // namespace
}  // namespace voltwise

int main(int argc, char** argv) {
  using namespace voltwise;
  if (argc != 4 || (std::string(argv[1]) != "--write" && std::string(argv[1]) != "--check")) {
    std::cerr << "usage: voltwise-key-tables --write|--check README.md SUITE_DIR\n";
    return 2;
  }
  const bool write = std::string(argv[1]) == "--write";
  const std::string readme_path = argv[2], suite = argv[3];
  std::ifstream in(readme_path, std::ios::binary);
  if (!in) {
    std::cerr << readme_path << ": cannot be read\n";
    return 2;
  }
  std::stringstream whole;
  whole << in.rdbuf();
  const std::string readme = whole.str();

  // A scratch copy of the suite's data files for the runs.
  const std::filesystem::path scratch = std::filesystem::temp_directory_path() /
                                        ("voltwise-key-tables-" + std::to_string(::getpid()));
  std::filesystem::create_directories(scratch);
  for (const auto& e : std::filesystem::directory_iterator(suite)) {
    if (!e.is_regular_file()) continue;
    if ((e.status().permissions() & std::filesystem::perms::owner_exec) !=
        std::filesystem::perms::none)
      continue;
    std::filesystem::copy_file(e.path(), scratch / e.path().filename());
  }
  std::ofstream(scratch / "ZEMOPATH.TXT") << " 0\n 0\n 0\n 0\n";

  std::string out;
  std::size_t at = 0;
  int status = 0;
  constexpr std::string_view kBegin = "<!-- keys ", kEnd = "<!-- end keys -->";
  for (;;) {
    const std::size_t begin = readme.find(kBegin, at);
    if (begin == std::string::npos) break;
    const std::size_t line_end = readme.find('\n', begin);
    const std::size_t end = readme.find(kEnd, line_end);
    if (line_end == std::string::npos || end == std::string::npos) {
      std::cerr << readme_path << ": a key table is not closed by \"" << kEnd << "\"\n";
      status = 2;
      break;
    }
    const std::string marker = readme.substr(begin, line_end - begin);
    const std::string program = marker.substr(kBegin.size(), marker.find(" -->") - kBegin.size());
    const auto table = table_for(program, scratch.string());
    if (!table) {
      std::cerr << "voltwise-key-tables: " << table.error() << "\n";
      status = 2;
      break;
    }
    out += readme.substr(at, line_end + 1 - at) + *table;
    at = end;
  }
  std::filesystem::remove_all(scratch);
  if (status != 0) return status;
  out += readme.substr(at);
  if (out == readme) return 0;
  if (!write) {
    std::cerr << readme_path
              << ": the key tables differ from the pages' own; run voltwise-key-tables --write\n";
    return 1;
  }
  if (auto written = write_text_file(readme_path, out, "the README"); !written) {
    std::cerr << written.error() << "\n";
    return 2;
  }
  return 0;
}
