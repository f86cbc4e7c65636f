// Writes the keyword reference docs/keywords.md from the deck reader's own
// tables: the keywords it knows (their words and command codes), the card
// layout of each (cards, fields, widths, titles, ID lines, repeated cards),
// and the quantity of each field that unit blocks convert. The names,
// defaults and meanings of the fields come from a hand-written notes file,
// checked against the layouts: a note on a field the layout does not have,
// or on a keyword the reader does not know, is an error.
//
//   keyword_doc NOTES OUTPUT
//
// The notes file: "#" lines are comments. "@intro" starts the text that opens
// the reference; "@keyword NAME" starts the notes of a keyword (for a family
// member its full name, "MAT_ELASTIC"): lines of text, then lines
//   field N | name | default | meaning
// one per field (N as the layout numbers the fields). "@status NAME text"
// marks a keyword the build does not run ("not available in this build").
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "input/card_layouts.h"
#include "input/deck_units.h"
#include "materials/material_types.h"
#include "model/setup/unavailable_features.h"
#include "report/command_codes.h"

namespace {

struct FieldNote {
  std::string name, fallback, meaning;
};

struct KeywordNotes {
  std::vector<std::string> text;
  std::map<int32_t, FieldNote> fields;
  std::string status;
};

struct Notes {
  std::vector<std::string> intro;
  std::map<std::string, KeywordNotes> keywords;
};

[[noreturn]] void fail(const std::string& what) {
  std::cerr << "keyword_doc: " << what << "\n";
  std::exit(1);
}

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  for (std::string part; std::getline(stream, part, separator);) parts.push_back(trimmed(part));
  return parts;
}

Notes read_notes(const std::string& path) {
  std::ifstream in(path);
  if (!in) fail("cannot read " + path);
  Notes notes;
  std::vector<std::string>* text = nullptr;
  KeywordNotes* keyword = nullptr;
  int line_number = 0;
  for (std::string line; std::getline(in, line);) {
    ++line_number;
    const std::string where = path + ":" + std::to_string(line_number) + ": ";
    if (!line.empty() && line[0] == '#') continue;
    if (line.rfind("@intro", 0) == 0) {
      text = &notes.intro;
      keyword = nullptr;
    } else if (line.rfind("@keyword ", 0) == 0) {
      const std::string name = trimmed(line.substr(9));
      if (notes.keywords.count(name) != 0 && !notes.keywords[name].text.empty())
        fail(where + "a second @keyword " + name);
      keyword = &notes.keywords[name];
      text = &keyword->text;
    } else if (line.rfind("@status ", 0) == 0) {
      const std::string rest = trimmed(line.substr(8));
      const size_t blank = rest.find(' ');
      if (blank == std::string::npos) fail(where + "@status needs a keyword and a text");
      notes.keywords[rest.substr(0, blank)].status = trimmed(rest.substr(blank + 1));
    } else if (line.rfind("field ", 0) == 0 && line.size() > 6 &&
               std::isdigit(static_cast<unsigned char>(line[6])) &&
               line.find('|') != std::string::npos) {
      if (keyword == nullptr) fail(where + "a field line outside a keyword");
      const std::vector<std::string> parts = split(line.substr(6), '|');
      if (parts.size() != 4) fail(where + "a field line needs: number | name | default | meaning");
      const int32_t number = std::atoi(parts[0].c_str());
      if (number < 1) fail(where + "no field number");
      if (keyword->fields.count(number) != 0) fail(where + "field " + parts[0] + " noted twice");
      keyword->fields[number] = {parts[1], parts[2], parts[3]};
    } else if (text != nullptr) {
      text->push_back(line);
    } else if (!trimmed(line).empty()) {
      fail(where + "text before the first @intro or @keyword");
    }
  }
  return notes;
}

// The quantity tables the unit blocks convert with.
struct QuantityTables {
  std::vector<int32_t> key, mat, comp, geo, csys, dmg, his;
  QuantityTables()
      : key(key_unit_entries),
        mat(mat_unit_entries),
        comp(comp_unit_entries),
        geo(geo_unit_entries),
        csys(csys_unit_entries),
        dmg(dmg_unit_entries),
        his(his_unit_entries) {
    fill_unit_tables(key.data(), mat.data(), comp.data(), geo.data(), csys.data(), dmg.data(),
                     his.data());
  }
  int32_t quantity(int32_t code, int32_t field) const {
    if (field < 1 || field > 100) return 0;
    const auto at = [field](const std::vector<int32_t>& table, int32_t index) {
      const int64_t k = int64_t{index} * 100 + field - 1;
      return index >= 0 && k < static_cast<int64_t>(table.size()) ? table[static_cast<size_t>(k)]
                                                                  : 0;
    };
    if (code < 1000) return at(key, code - 1);
    if (code < 2000) return at(mat, code - 1001);
    if (code < 3000) return at(comp, code - 2001);
    if (code < 4000) return at(geo, code - 3001);
    if (code >= 4001 && code < 5000) return at(csys, code - 4001);
    if (code >= 6001 && code < 7000) return at(dmg, code - 6001);
    return 0;
  }
};

// A quantity code as the reference shows it: the quantity and its SI unit.
std::string unit_text(int32_t quantity) {
  switch (quantity) {
    case 1:
      return "mass (kg)";
    case 2:
      return "length (m)";
    case 3:
      return "time (s)";
    case 4:
      return "density (kg/m³)";
    case 5:
      return "stress (Pa)";
    case 6:
      return "energy (J)";
    case 7:
      return "velocity (m/s)";
    case 8:
      return "temperature (K)";
    case 9:
      return "acceleration (m/s²)";
    case 10:
      return "force (N)";
    case 11:
      return "viscosity (Pa s)";
    case 12:
      return "rate (1/s)";
    case 13:
      return "force per length (N/m)";
    case 14:
      return "toughness (Pa √m)";
    case 15:
      return "force per volume (N/m³)";
    case 16:
      return "volume (m³)";
    case 17:
      return "per temperature (1/K)";
    case 18:
      return "specific heat (J/(kg K))";
    case 19:
      return "conductivity (W/(m K))";
    case 20:
      return "inertia (kg m²)";
    case 28:
      return "strain";
    case 30:
      return "moment (N m)";
    default:
      return "";
  }
}

std::string field_format(const CardField& field) {
  const char letter = field.kind == FieldKind::integer ? 'I'
                      : field.kind == FieldKind::real  ? 'R'
                      : field.kind == FieldKind::text  ? 'A'
                                                       : 'L';
  return letter + std::to_string(field.width);
}

std::string escaped(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (ch == '|')
      out += "\\|";
    else
      out += ch;
  }
  return out;
}

struct Keyword {
  std::string name;
  int32_t family_code = 0;
  int32_t subtype = -1;
  bool prefix = false;
};

// The layout paragraph: title, ID line, repeated card, special fields.
void write_layout_notes(std::ostream& out, const KeywordLayout& layout) {
  std::vector<std::string> notes;
  if (layout.title_width > 0)
    notes.push_back(
        "an entry may start with title cards: a text in double quotes alone on its card (up to " +
        std::to_string(layout.title_width) + " characters)");
  if (layout.id_line == 1) notes.push_back("an entry may start with a card that holds only its ID");
  if (layout.repeated_card > 0)
    notes.push_back("card " + std::to_string(layout.repeated_card) +
                    " repeats until the next keyword, one card per item");
  if (layout.transform_field > 0)
    notes.push_back(
        "field " + std::to_string(layout.transform_field) +
        " is filled by the reader with the number of the include transformation in force "
        "(the value on the card is not used)");
  if (layout.subtype_field > 0 && layout.command_code != 108)
    notes.push_back(
        "field " + std::to_string(layout.subtype_field) +
        " is filled by the reader with the keyword's kind (the value on the card is not used)");
  if (layout.function_data == 1)
    notes.push_back(
        "a field may name a curve or function (`[fcn(ID)]`, `[crv(ID)]`) in place of a number");
  if (notes.empty()) return;
  out << "\n";
  for (const std::string& note : notes) out << "- " << note << "\n";
}

// noted_units_only: the units only of the fields the notes name (a family's
// common table, whose kinds give the other fields other quantities).
void write_field_table(std::ostream& out, const KeywordLayout& layout, int32_t family_code,
                       const KeywordNotes* notes, const QuantityTables& quantities,
                       bool noted_units_only = false) {
  out << "\n| card | field | format | name | unit | default | meaning |\n"
      << "|---|---|---|---|---|---|---|\n";
  for (size_t k = 0; k < layout.fields.size(); ++k) {
    const int32_t number = static_cast<int32_t>(k + 1);
    const CardField& field = layout.fields[k];
    const FieldNote* note = nullptr;
    if (notes != nullptr) {
      const auto found = notes->fields.find(number);
      if (found != notes->fields.end()) note = &found->second;
    }
    std::string meaning = note != nullptr ? note->meaning : "";
    if (number == layout.transform_field)
      meaning = "(filled by the reader: the transformation in force)";
    if (number == layout.subtype_field && layout.command_code != 108)
      meaning = "(filled by the reader: the kind)";
    const bool show_unit = field.kind == FieldKind::real && (!noted_units_only || note != nullptr);
    const int32_t quantity = show_unit ? quantities.quantity(family_code, number) : 0;
    out << "| " << field.card << " | " << number << " | " << field_format(field) << " | "
        << escaped(note != nullptr ? note->name : "") << " | " << unit_text(quantity) << " | "
        << escaped(note != nullptr ? note->fallback : "") << " | " << escaped(meaning) << " |\n";
  }
}

void write_text(std::ostream& out, const std::vector<std::string>& text) {
  // Leading and trailing blank lines of a note are dropped.
  size_t first = 0, last = text.size();
  while (first < last && trimmed(text[first]).empty()) ++first;
  while (last > first && trimmed(text[last - 1]).empty()) --last;
  if (first == last) return;
  out << "\n";
  for (size_t k = first; k < last; ++k) out << text[k] << "\n";
}

std::string anchor(const std::string& name) {
  std::string a;
  for (char ch : name)
    a += ch == '_' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) fail("usage: keyword_doc NOTES OUTPUT");
  Notes notes = read_notes(argv[1]);
  const QuantityTables quantities;

  // The data keywords by command code, in the order the reader tries them.
  std::map<int32_t, std::vector<Keyword>> by_code;
  std::vector<KnownKeyword> specials, obsolete;
  std::set<std::string> known_names;
  for (const KnownKeyword& k : known_keywords()) {
    known_names.insert(k.name);
    if (k.kind == KeywordKind::command)
      by_code[k.command_code].push_back({k.name, k.family_code, k.subtype, k.prefix});
    else if (k.kind == KeywordKind::obsolete)
      obsolete.push_back(k);
    else
      specials.push_back(k);
  }
  std::ostringstream out;
  out << "<!-- Generated by tools/keyword-doc from src/input/card_layouts.def, the keyword table "
         "of\n"
         "     src/report/command_codes.cpp, the unit tables and tools/keyword_doc/notes.txt.\n"
         "     Edit those and run tools/keyword-doc; a test fails when this file is stale. -->\n";
  write_text(out, notes.intro);

  // Each command code once: a plain keyword with its other words, or a
  // family (a command with kinds) with its members.
  struct Section {
    int32_t code;
    std::string heading, notes_name;
    bool family;
    KeywordLayout layout;
  };
  std::vector<Section> sections;
  for (const auto& [code, keywords] : by_code) {
    Section section{code, keywords.front().name, keywords.front().name, false, {}};
    if (!find_keyword_layout(code, keywords.front().family_code, section.layout)) continue;
    for (const Keyword& k : keywords)
      section.family = section.family || (k.subtype >= 0 && keywords.size() > 1);
    if (section.family) {
      const std::string word = keyword_word(code);
      section.notes_name = word;
      section.heading =
          keywords.front().name == word ? word : word + (word.back() == '_' ? "" : "_") + "<kind>";
    }
    sections.push_back(section);
  }
  for (const auto& [name, keyword] : notes.keywords) {
    bool known = known_names.count(name) != 0;
    for (const Section& section : sections)
      known = known || (section.family && section.notes_name == name);
    if (!known) fail("notes on a keyword the reader does not know: " + name);
  }
  const auto notes_of = [&notes](const std::string& name) -> const KeywordNotes* {
    const auto found = notes.keywords.find(name);
    return found != notes.keywords.end() ? &found->second : nullptr;
  };
  const auto check_fields = [](const std::string& name, const KeywordNotes* keyword_notes,
                               const KeywordLayout& layout) {
    if (keyword_notes == nullptr) return;
    for (const auto& [number, note] : keyword_notes->fields) {
      if (number > static_cast<int32_t>(layout.fields.size()))
        fail("*" + name + " has no field " + std::to_string(number));
    }
  };

  out << "\n## Keywords\n\n";
  for (const Section& section : sections) {
    out << "- [*" << section.heading << "](#kw-" << anchor(section.notes_name) << ")";
    const std::vector<Keyword>& keywords = by_code[section.code];
    if (!section.family)
      for (size_t k = 1; k < keywords.size(); ++k) out << ", *" << keywords[k].name;
    out << "\n";
  }

  for (const Section& section : sections) {
    const std::vector<Keyword>& keywords = by_code[section.code];
    const KeywordNotes* own = notes_of(section.notes_name);
    check_fields(section.heading, own, section.layout);
    out << "\n<a id=\"kw-" << anchor(section.notes_name) << "\"></a>\n\n## *" << section.heading
        << "\n";
    out << "\nCommand code " << section.code << ".";
    if (!section.family && keywords.size() > 1) {
      out << " Also read as";
      for (size_t k = 1; k < keywords.size(); ++k)
        out << (k > 1 ? "," : "") << " `*" << keywords[k].name << "`";
      out << ".";
    }
    if (!section.family && keywords.front().prefix)
      out << " Words may follow the keyword on its card.";
    out << "\n";
    const std::string_view missing = unavailable_feature(section.code);
    if (!missing.empty())
      out << "\n**Not available in this build (" << missing
          << "): a deck that uses it stops at the set-up.**\n";
    if (own != nullptr && !own->status.empty()) out << "\n**" << own->status << "**\n";
    if (own != nullptr) write_text(out, own->text);
    write_layout_notes(out, section.layout);
    write_field_table(out, section.layout, keywords.front().family_code, own, quantities,
                      section.family);
    if (!section.family) continue;
    out << "\n| keyword | kind | |\n|---|---|---|\n";
    for (const Keyword& k : keywords) {
      const KeywordNotes* member = notes_of(k.name);
      std::string status = member != nullptr ? member->status : "";
      // The script material depends on whether the build found V8, the
      // reference must not.
      if (section.code == command_material && k.subtype == 19)
        status = "needs the V8 engine of tools/install-deps";
      else if (section.code == command_material && !material_type_available(k.subtype))
        status = "not available in this build";
      out << "| *" << k.name << " | " << k.subtype << " | " << status << " |\n";
    }
    for (const Keyword& k : keywords) {
      const KeywordNotes* member = notes_of(k.name);
      if (member == nullptr || (member->text.empty() && member->fields.empty())) continue;
      KeywordLayout member_layout;
      find_keyword_layout(section.code, k.family_code, member_layout);
      check_fields(k.name, member, member_layout);
      out << "\n### *" << k.name << "\n";
      write_text(out, member->text);
      if (!member->fields.empty())
        write_field_table(out, member_layout, k.family_code, member, quantities);
    }
  }

  out << "\n## Deck commands without data cards\n\n";
  for (const KnownKeyword& k : specials) {
    out << "- `*" << k.name << "`";
    const auto found = notes.keywords.find(k.name);
    if (found != notes.keywords.end() && !found->second.text.empty()) {
      out << ":";
      for (const std::string& line : found->second.text)
        if (!trimmed(line).empty()) out << " " << trimmed(line);
    }
    out << "\n";
  }
  out << "\n## Refused keywords\n\n";
  for (const KnownKeyword& k : obsolete) out << "- `*" << k.name << "`: refused as obsolete\n";

  std::ofstream file(argv[2], std::ios::binary);
  file << out.str();
  if (!file) fail(std::string("cannot write ") + argv[2]);
  return 0;
}
