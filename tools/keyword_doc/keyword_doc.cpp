// Writes the keyword reference docs/keywords.md from the deck reader's own
// tables: the keywords it knows (their words and command codes), the card
// layout of each (cards, fields, widths, titles, ID lines, repeated cards),
// and the quantity of each field that unit blocks convert; and from two
// hand-written files: the field table (name, unit, default, allowed values,
// meaning and curve or function use of every field, keyed by keyword and
// field) and the notes (the opening text, a paragraph and an example deck
// fragment per keyword). Both are checked against the reader's tables: a row
// for a field the layout does not have, or for a keyword the reader does not
// know, is an error.
//
//   keyword_doc NOTES FIELDS OUTPUT   writes the reference
//   keyword_doc --check NOTES FIELDS  lists every keyword the reader accepts
//                                     that has a field without a name or a
//                                     meaning, or no example; exit code 1
//                                     when there is one
//
// The notes file: "//" lines are comments. "@intro" starts the text that
// opens the reference; "@keyword NAME" starts the notes of a keyword (a
// family member by its full name, "MAT_ELASTIC"; a family by its word,
// "MAT"); "@example" inside a keyword's notes starts a deck fragment the
// reader accepts after the model of the examples, up to "@end".
// "@status NAME text" marks a keyword the build does not run.
//
// The field table: "//" lines are comments; every other line is one row
//   KEYWORD FIELDS | name | unit | default | values | meaning | curve or function
// FIELDS a field number or a run "3-10" of fields described alike. A row
// keyed by a family word ("MAT 1") serves every member without a row of its
// own for that field. Rows come from this file today; a table of the
// program's own (the material parameters, say) may add its rows through
// FieldTable::add with the same key.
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
#include "materials/damage_fields.h"
#include "materials/material_types.h"
#include "model/setup/unavailable_features.h"
#include "report/command_codes.h"
#include "materials/material_tables_install.h"
#include "run/layer_services.h"

namespace {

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
  if (!text.empty() && text.back() == separator) parts.push_back({});
  return parts;
}

// ---------------------------------------------------------------- field table

// One row of the field table: a field, or a run of fields described alike.
struct FieldDescription {
  int32_t first = 0, last = 0;
  std::string name, unit, fallback, values, meaning, function;
  std::string where;  // file and line, for messages
};

// The descriptions keyed by keyword (or family word) and field number.
class FieldTable {
 public:
  void add(const std::string& keyword, const FieldDescription& row) {
    std::map<int32_t, size_t>& fields = index_[keyword];
    for (int32_t f = row.first; f <= row.last; ++f) {
      if (fields.count(f) != 0)
        fail(row.where + ": *" + keyword + " field " + std::to_string(f) + " described twice");
    }
    rows_.push_back(row);
    for (int32_t f = row.first; f <= row.last; ++f) fields[f] = rows_.size() - 1;
  }
  const FieldDescription* find(const std::string& keyword, int32_t field) const {
    const auto k = index_.find(keyword);
    if (k == index_.end()) return nullptr;
    const auto f = k->second.find(field);
    return f == k->second.end() ? nullptr : &rows_[f->second];
  }
  bool has(const std::string& keyword) const { return index_.count(keyword) != 0; }
  std::set<std::string> keywords() const {
    std::set<std::string> names;
    for (const auto& [name, fields] : index_) names.insert(name);
    return names;
  }
  int32_t last_field(const std::string& keyword) const {
    const auto k = index_.find(keyword);
    return k == index_.end() || k->second.empty() ? 0 : k->second.rbegin()->first;
  }

 private:
  std::vector<FieldDescription> rows_;
  std::map<std::string, std::map<int32_t, size_t>> index_;
};

FieldTable read_field_table(const std::string& path) {
  std::ifstream in(path);
  if (!in) fail("cannot read " + path);
  FieldTable table;
  int line_number = 0;
  for (std::string line; std::getline(in, line);) {
    ++line_number;
    const std::string where = path + ":" + std::to_string(line_number);
    const std::string text = trimmed(line);
    if (text.empty() || text.rfind("//", 0) == 0) continue;
    const std::vector<std::string> parts = split(text, '|');
    if (parts.size() != 7)
      fail(where + ": a row needs KEYWORD FIELDS | name | unit | default | values | meaning | "
                   "curve or function (7 columns, " + std::to_string(parts.size()) + " given)");
    std::istringstream key(parts[0]);
    std::string keyword, fields;
    key >> keyword >> fields;
    if (keyword.empty() || fields.empty()) fail(where + ": no keyword and field number");
    FieldDescription row;
    row.where = where;
    const size_t dash = fields.find('-');
    row.first = std::atoi(fields.substr(0, dash).c_str());
    row.last = dash == std::string::npos ? row.first : std::atoi(fields.substr(dash + 1).c_str());
    if (row.first < 1 || row.last < row.first) fail(where + ": bad field number " + fields);
    row.name = parts[1];
    row.unit = parts[2];
    row.fallback = parts[3];
    row.values = parts[4];
    row.meaning = parts[5];
    row.function = parts[6];
    table.add(keyword, row);
  }
  return table;
}

// ---------------------------------------------------------------------- notes

struct KeywordNotes {
  std::vector<std::string> text;
  std::vector<std::vector<std::string>> examples;
  std::string status;
};

struct Notes {
  std::vector<std::string> intro;
  std::map<std::string, KeywordNotes> keywords;
};

Notes read_notes(const std::string& path) {
  std::ifstream in(path);
  if (!in) fail("cannot read " + path);
  Notes notes;
  std::vector<std::string>* text = nullptr;
  KeywordNotes* keyword = nullptr;
  std::vector<std::string>* example = nullptr;
  int line_number = 0;
  for (std::string line; std::getline(in, line);) {
    ++line_number;
    const std::string where = path + ":" + std::to_string(line_number) + ": ";
    if (example != nullptr) {
      if (trimmed(line) == "@end")
        example = nullptr;
      else
        example->push_back(line);
      continue;
    }
    if (line.rfind("//", 0) == 0) continue;
    if (line.rfind("@intro", 0) == 0) {
      text = &notes.intro;
      keyword = nullptr;
    } else if (line.rfind("@keyword ", 0) == 0) {
      const std::string name = trimmed(line.substr(9));
      if (notes.keywords.count(name) != 0 && !notes.keywords[name].text.empty())
        fail(where + "a second @keyword " + name);
      keyword = &notes.keywords[name];
      text = &keyword->text;
    } else if (trimmed(line) == "@example") {
      if (keyword == nullptr) fail(where + "an @example outside a keyword");
      keyword->examples.emplace_back();
      example = &keyword->examples.back();
    } else if (line.rfind("@status ", 0) == 0) {
      const std::string rest = trimmed(line.substr(8));
      const size_t blank = rest.find(' ');
      if (blank == std::string::npos) fail(where + "@status needs a keyword and a text");
      notes.keywords[rest.substr(0, blank)].status = trimmed(rest.substr(blank + 1));
    } else if (text != nullptr) {
      text->push_back(line);
    } else if (!trimmed(line).empty()) {
      fail(where + "text before the first @intro or @keyword");
    }
  }
  if (example != nullptr) fail(path + ": an @example without @end");
  return notes;
}

// ------------------------------------------------------------ reader's tables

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
std::string quantity_text(int32_t quantity) {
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
    case 29:
      return "angle (degrees)";
    case 30:
      return "moment (N m)";
    default:
      return "";
  }
}

// A field-table row as the reference describes it.
FieldDescription description_of(const MaterialField& field, const std::string& where) {
  FieldDescription row;
  row.first = field.field;
  row.last = field.field + field.count - 1;
  row.name = field.name;
  // The unit of a converted field is the reader's quantity; a strain
  // names itself, and so does a quantity the unit blocks leave alone.
  if (field.unit < 0) {
    const std::string quantity = quantity_text(-field.unit);
    row.unit = quantity.substr(0, quantity.find(" (")) + " (a unit block leaves it as written)";
  } else if (convertible_quantity_code(field.unit) == 0) {
    row.unit = quantity_text(field.unit);
  }
  row.fallback = field.shown_default;
  row.values = field.values;
  row.meaning = field.meaning;
  row.function = field.function;
  row.where = where;
  return row;
}

// The rows of the damage properties come from their field tables: the
// shared fields of card 1 are the family's, the parameters each kind's (the
// parameter fields of card 2, and of card 3 where a kind reads there,
// without a row are "not used"; the rest of card 3 is the family's).
void add_damage_field_rows(FieldTable& table) {
  const std::string family = "PROP_DAMAGE";
  for (const MaterialField& field : damage_property_fields)
    table.add(family, description_of(field, "the shared field table of the damage properties"));
  std::set<int32_t> described_kinds;
  for (const KnownKeyword& k : known_keywords()) {
    if (k.kind != KeywordKind::command || k.command_code != command_prop_damage ||
        k.subtype < 1 || k.subtype > max_damage_type || !described_kinds.insert(k.subtype).second)
      continue;
    const std::string where = "the field table of damage kind " + std::to_string(k.subtype);
    if (table.has(k.name))
      fail("*" + k.name + " is described by " + where + ": remove its rows from the field file");
    const int32_t first = damage_parameter_field_number(1);
    int32_t last = damage_parameter_field_number(8);
    std::set<int32_t> named;
    for (const MaterialField& field : damage_type_table[k.subtype].fields) {
      table.add(k.name, description_of(field, where));
      named.insert(field.field);
      if (field.field > last) last = damage_parameter_field_number(damage_parameters);
    }
    for (int32_t f = first; f <= last; ++f) {
      if (named.count(f) != 0) continue;
      FieldDescription unused;
      unused.first = f;
      while (f < last && named.count(f + 1) == 0) ++f;
      unused.last = f;
      unused.name = "(not used)";
      unused.meaning = "not used";
      unused.where = where;
      table.add(k.name, unused);
    }
  }
}

// The rows of the material types that have a field table come from that
// table, the one the reader's unit conversion and the material set-up read,
// not from the field file; the fields it has no row for are not read (but
// the ID, which the family's row describes, and the kind the reader fills).
void add_material_field_rows(FieldTable& table) {
  std::set<int32_t> described;
  for (const KnownKeyword& k : known_keywords()) {
    if (k.kind != KeywordKind::command || k.command_code != command_material || k.subtype < 1 ||
        k.subtype > max_material_type)
      continue;
    // A later word of a type is read as its first one.
    if (!described.insert(k.subtype).second) continue;
    const MaterialFieldTable fields = material_type_table[k.subtype].fields;
    if (fields.empty()) continue;
    const std::string where = "the field table of material type " + std::to_string(k.subtype);
    if (table.has(k.name))
      fail("*" + k.name + " is described by " + where + ": remove its rows from the field file");
    KeywordLayout layout;
    find_keyword_layout(command_material, k.family_code, layout);
    const int32_t count = static_cast<int32_t>(layout.fields.size());
    std::vector<bool> named(static_cast<size_t>(count) + 1, false);
    named[1] = true;
    if (layout.subtype_field > 0 && layout.subtype_field <= count)
      named[static_cast<size_t>(layout.subtype_field)] = true;
    for (const MaterialField& field : fields) {
      table.add(k.name, description_of(field, where));
      for (int32_t f = field.field; f < field.field + field.count; ++f)
        if (f >= 1 && f <= count) named[static_cast<size_t>(f)] = true;
    }
    // Each run of fields without a row is one "not used" row.
    for (int32_t f = 1; f <= count; ++f) {
      if (named[static_cast<size_t>(f)]) continue;
      FieldDescription unused;
      unused.first = f;
      while (f < count && !named[static_cast<size_t>(f) + 1]) ++f;
      unused.last = f;
      unused.name = "(not used)";
      unused.meaning = "not read";
      unused.where = where;
      table.add(k.name, unused);
    }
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

std::string anchor(const std::string& name) {
  std::string a;
  for (char ch : name) a += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return a;
}

std::string range_text(int32_t first, int32_t last) {
  return first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
}

struct Keyword {
  std::string name;
  int32_t family_code = 0;
  int32_t subtype = -1;
  bool prefix = false;
  std::string same_as;  // a family member with the subtype of an earlier one
};

// One command code of the reference: a plain keyword with its other words,
// or a family (a command with kinds) with its members.
struct Section {
  int32_t code = 0;
  std::string heading, notes_name;
  bool family = false;
  bool members_own_tables = false;  // some member has rows of its own
  KeywordLayout layout;
  std::vector<Keyword> keywords;
};

// A field as the reference describes it: the row, or the reader's own text
// for the fields it fills itself.
struct ResolvedField {
  const FieldDescription* row = nullptr;
  std::string automatic;  // the reader fills the field
};

class Reference {
 public:
  Reference(const Notes& notes, const FieldTable& fields) : notes_(notes), fields_(fields) {
    collect_sections();
    check_rows();
  }

  // Every field of an accepted keyword without a name or meaning, as lines
  // "*NAME: fields ...".
  std::vector<std::string> missing() const {
    std::vector<std::string> lines;
    for (const Section& section : sections_) {
      for (const Keyword& k : table_keywords(section)) {
        const KeywordLayout layout = layout_of(section, k);
        std::vector<int32_t> gaps;
        for (int32_t f = 1; f <= static_cast<int32_t>(layout.fields.size()); ++f) {
          const ResolvedField r = resolve(section, k.name, layout, f);
          if (!r.automatic.empty()) continue;
          if (r.row == nullptr || r.row->name.empty() || r.row->meaning.empty()) gaps.push_back(f);
        }
        if (!has_example(section, k)) lines.push_back("*" + k.name + ": no example");
        if (gaps.empty()) continue;
        std::string line = "*" + k.name + ": fields";
        for (size_t i = 0; i < gaps.size();) {
          size_t j = i;
          while (j + 1 < gaps.size() && gaps[j + 1] == gaps[j] + 1) ++j;
          line += " " + range_text(gaps[i], gaps[j]);
          i = j + 1;
        }
        lines.push_back(line);
      }
    }
    return lines;
  }

  std::string write() const {
    std::ostringstream out;
    out << "<!-- Generated by tools/keyword-doc from src/input/card_layouts.def, the keyword table "
           "of\n"
           "     src/report/command_codes.cpp, the unit tables, tools/keyword_doc/fields.txt and\n"
           "     tools/keyword_doc/notes.txt. Edit those and run tools/keyword-doc; a test fails "
           "when\n"
           "     this file is stale. -->\n";
    write_text(out, notes_.intro);

    out << "\n## Keywords\n\n";
    for (const Section& section : sections_) {
      out << "- [*" << section.heading << "](#kw-" << anchor(section.notes_name) << ")";
      if (!section.family)
        for (size_t k = 1; k < section.keywords.size(); ++k) out << ", *" << section.keywords[k].name;
      out << "\n";
    }
    for (const Section& section : sections_) write_section(out, section);

    out << "\n## Deck commands without data cards\n\n";
    for (const KnownKeyword& k : specials_) {
      out << "- `*" << k.name << "`";
      const KeywordNotes* own = notes_of(k.name);
      if (own != nullptr && !own->text.empty()) {
        out << ":";
        for (const std::string& line : own->text)
          if (!trimmed(line).empty()) out << " " << trimmed(line);
      }
      out << "\n";
    }
    out << "\n## Refused keywords\n\n";
    for (const KnownKeyword& k : obsolete_) out << "- `*" << k.name << "`: refused as obsolete\n";
    return out.str();
  }

 private:
  // An example of the member, or of its family when the family's table
  // serves every member.
  bool has_example(const Section& section, const Keyword& k) const {
    const KeywordNotes* member = notes_of(k.name);
    if (member != nullptr && !member->examples.empty()) return true;
    const KeywordNotes* family = notes_of(section.notes_name);
    return (!section.family || !section.members_own_tables) && family != nullptr &&
           !family->examples.empty();
  }

  const KeywordNotes* notes_of(const std::string& name) const {
    const auto found = notes_.keywords.find(name);
    return found != notes_.keywords.end() ? &found->second : nullptr;
  }

  void collect_sections() {
    std::map<int32_t, std::vector<Keyword>> by_code;
    for (const KnownKeyword& k : known_keywords()) {
      known_names_.insert(k.name);
      if (k.kind == KeywordKind::command)
        by_code[k.command_code].push_back({k.name, k.family_code, k.subtype, k.prefix, {}});
      else if (k.kind == KeywordKind::obsolete)
        obsolete_.push_back(k);
      else
        specials_.push_back(k);
    }
    for (auto& [code, keywords] : by_code) {
      Section section;
      section.code = code;
      section.heading = section.notes_name = keywords.front().name;
      if (!find_keyword_layout(code, keywords.front().family_code, section.layout)) continue;
      for (const Keyword& k : keywords)
        section.family = section.family || (k.subtype >= 0 && keywords.size() > 1);
      if (section.family) {
        const std::string word = keyword_word(code);
        section.notes_name = word;
        section.heading = keywords.front().name == word
                              ? word
                              : word + (word.back() == '_' ? "" : "_") + "<kind>";
        std::map<int32_t, std::string> first_of_subtype;
        for (Keyword& k : keywords) {
          if (k.subtype < 0) continue;
          const auto [at, fresh] = first_of_subtype.emplace(k.subtype, k.name);
          if (!fresh) k.same_as = at->second;
        }
        // A member named as its family (*FUNCTION) has the family's rows.
        for (const Keyword& k : keywords)
          section.members_own_tables =
              section.members_own_tables || (k.name != section.notes_name && fields_.has(k.name));
      }
      section.keywords = keywords;
      sections_.push_back(section);
    }
  }

  // Every row names a keyword the reader knows (or a family word) and a
  // field its layout has.
  void check_rows() const {
    for (const std::string& name : fields_.keywords()) {
      const Section* owner = nullptr;
      const Keyword* member = nullptr;
      for (const Section& section : sections_) {
        if (section.notes_name == name) owner = &section;
        for (const Keyword& k : section.keywords)
          if (k.name == name) owner = &section, member = &k;
      }
      if (owner == nullptr) fail("fields of a keyword the reader does not know: " + name);
      const KeywordLayout layout = member != nullptr ? layout_of(*owner, *member) : owner->layout;
      if (fields_.last_field(name) > static_cast<int32_t>(layout.fields.size()))
        fail("*" + name + " has no field " + std::to_string(fields_.last_field(name)));
      if (member != nullptr && !member->same_as.empty())
        fail("*" + name + " is read as *" + member->same_as + ": describe the fields there");
    }
    for (const auto& [name, keyword] : notes_.keywords) {
      bool known = known_names_.count(name) != 0;
      for (const Section& section : sections_) known = known || section.notes_name == name;
      if (!known) fail("notes on a keyword the reader does not know: " + name);
    }
  }

  static KeywordLayout layout_of(const Section& section, const Keyword& k) {
    KeywordLayout layout = section.layout;
    if (section.family) find_keyword_layout(section.code, k.family_code, layout);
    return layout;
  }

  // The keywords that get a field table: the section's first keyword, or
  // for a family whose members have rows of their own every member (not
  // the words read as another member).
  std::vector<Keyword> table_keywords(const Section& section) const {
    if (!section.family || !section.members_own_tables) return {section.keywords.front()};
    std::vector<Keyword> members;
    for (const Keyword& k : section.keywords)
      if (k.same_as.empty()) members.push_back(k);
    return members;
  }

  ResolvedField resolve(const Section& section, const std::string& name,
                        const KeywordLayout& layout, int32_t field) const {
    ResolvedField r;
    if (field == layout.transform_field) {
      r.automatic = "filled by the reader: the number of the include transformation in force";
      return r;
    }
    if (field == layout.subtype_field && section.code != 108) {
      r.automatic = "filled by the reader: the kind the keyword names";
      return r;
    }
    r.row = fields_.find(name, field);
    if (r.row == nullptr) r.row = fields_.find(section.notes_name, field);
    // The other words of a plain keyword share the first word's rows.
    if (r.row == nullptr && !section.family && !section.keywords.empty())
      r.row = fields_.find(section.keywords.front().name, field);
    return r;
  }

  // The unit column of a run of fields: the quantity the unit blocks convert
  // the field with, else the row's own unit text.
  std::string unit_of(const Section& section, const std::string& name, const KeywordLayout& layout,
                      int32_t family_code, int32_t first, int32_t last,
                      const FieldDescription* row) const {
    // A field the keyword does not read has no unit to show.
    if (row != nullptr && row->name == "(not used)") return {};
    int32_t quantity = -1;
    for (int32_t f = first; f <= last; ++f) {
      const CardField& field = layout.fields[static_cast<size_t>(f - 1)];
      const int32_t q = field.kind == FieldKind::real ? quantities_.quantity(family_code, f) : 0;
      if (quantity >= 0 && q != quantity)
        fail("*" + name + " fields " + range_text(first, last) +
             " hold different quantities: split the row (" + (row ? row->where : "") + ")");
      quantity = q;
    }
    (void)section;
    if (quantity > 0) return quantity_text(quantity);
    if (row == nullptr) return "";
    // A unit named for a field the unit blocks leave alone says so, unless
    // the quantity has no unit (a strain, an angle in degrees).
    const std::string& u = row->unit;
    if (!u.empty() && u != "strain" && u != "angle (degrees)" &&
        u.find("leaves it as written") == std::string::npos &&
        u.find("whatever the units") == std::string::npos)
      fail("*" + name + " fields " + range_text(first, last) + ": unit blocks do not convert '" + u +
           "': write '(a unit block leaves it as written)' after it (" + row->where + ")");
    return u;
  }

  void write_layout_notes(std::ostream& out, const KeywordLayout& layout, int32_t code) const {
    std::vector<std::string> lines;
    if (layout.title_width > 0)
      lines.push_back(
          "an entry may start with a title card: a text in double quotes alone on its card (up to " +
          std::to_string(layout.title_width) + " characters)");
    if (layout.id_line == 1)
      lines.push_back("an entry may start with a card that holds only its ID");
    if (layout.repeated_card > 0)
      lines.push_back("card " + std::to_string(layout.repeated_card) +
                      " repeats until the next keyword, one card per item");
    if (layout.transform_field > 0)
      lines.push_back("field " + std::to_string(layout.transform_field) +
                      " is filled by the reader with the number of the include transformation in "
                      "force (the value on the card is not used)");
    if (layout.subtype_field > 0 && code != 108)
      lines.push_back("field " + std::to_string(layout.subtype_field) +
                      " is filled by the reader with the kind the keyword names (the value on the "
                      "card is not used)");
    if (lines.empty()) return;
    out << "\n";
    for (const std::string& line : lines) out << "- " << line << "\n";
  }

  void write_field_table(std::ostream& out, const Section& section, const Keyword& k) const {
    const KeywordLayout layout = layout_of(section, k);
    // Consecutive fields of one row (or filled alike by the reader) share a
    // line of the table.
    struct Line {
      int32_t first, last;
      ResolvedField field;
    };
    std::vector<Line> lines;
    for (int32_t f = 1; f <= static_cast<int32_t>(layout.fields.size()); ++f) {
      const ResolvedField r = resolve(section, k.name, layout, f);
      if (!lines.empty() && lines.back().last == f - 1 && r.row != nullptr &&
          lines.back().field.row == r.row && r.automatic.empty()) {
        lines.back().last = f;
        continue;
      }
      lines.push_back({f, f, r});
    }
    bool any_function = false;
    for (const Line& line : lines)
      any_function = any_function || (line.field.row != nullptr && !line.field.row->function.empty());
    out << "\n| card | field | format | name | unit | default | values | meaning |"
        << (any_function ? " curve or function |" : "") << "\n"
        << "|---|---|---|---|---|---|---|---|" << (any_function ? "---|" : "") << "\n";
    for (const Line& line : lines) {
      const CardField& first = layout.fields[static_cast<size_t>(line.first - 1)];
      const CardField& last = layout.fields[static_cast<size_t>(line.last - 1)];
      std::string format = field_format(first);
      for (int32_t f = line.first + 1; f <= line.last; ++f)
        if (field_format(layout.fields[static_cast<size_t>(f - 1)]) != field_format(first))
          format = "see layout";
      const FieldDescription* row = line.field.row;
      const std::string unit =
          line.field.automatic.empty()
              ? unit_of(section, k.name, layout, k.family_code, line.first, line.last, row)
              : "";
      const std::string meaning =
          !line.field.automatic.empty() ? "(" + line.field.automatic + ")" : row ? row->meaning : "";
      out << "| " << range_text(first.card, last.card) << " | " << range_text(line.first, line.last)
          << " | " << format << " | " << escaped(row ? row->name : "") << " | " << escaped(unit)
          << " | " << escaped(row ? row->fallback : "") << " | " << escaped(row ? row->values : "")
          << " | " << escaped(meaning) << " |";
      if (any_function) out << " " << escaped(row ? row->function : "") << " |";
      out << "\n";
    }
  }

  static void write_text(std::ostream& out, const std::vector<std::string>& text) {
    // Leading and trailing blank lines of a note are dropped.
    size_t first = 0, last = text.size();
    while (first < last && trimmed(text[first]).empty()) ++first;
    while (last > first && trimmed(text[last - 1]).empty()) --last;
    if (first == last) return;
    out << "\n";
    for (size_t k = first; k < last; ++k) out << text[k] << "\n";
  }

  static void write_examples(std::ostream& out, const KeywordNotes* notes) {
    if (notes == nullptr) return;
    for (const std::vector<std::string>& example : notes->examples) {
      out << "\nExample:\n\n```deck\n";
      for (const std::string& line : example) out << line << "\n";
      out << "```\n";
    }
  }

  std::string member_status(const Section& section, const Keyword& k) const {
    const KeywordNotes* member = notes_of(k.name);
    if (member != nullptr && !member->status.empty()) return member->status;
    if (section.code == command_material && !material_type_available(k.subtype))
      return "not available in this build";
    return {};
  }

  void write_section(std::ostream& out, const Section& section) const {
    const KeywordNotes* own = notes_of(section.notes_name);
    out << "\n<a id=\"kw-" << anchor(section.notes_name) << "\"></a>\n\n## *" << section.heading
        << "\n";
    out << "\nCommand code " << section.code << ".";
    if (!section.family && section.keywords.size() > 1) {
      out << " Also read as";
      for (size_t k = 1; k < section.keywords.size(); ++k)
        out << (k > 1 ? "," : "") << " `*" << section.keywords[k].name << "`";
      out << ".";
    }
    if (!section.family && section.keywords.front().prefix)
      out << " Words may follow the keyword on its card.";
    out << "\n";
    const std::string_view missing_feature = unavailable_feature(section.code);
    if (!missing_feature.empty())
      out << "\n**Not available in this build (" << missing_feature
          << "): a deck that uses it stops at the set-up.**\n";
    if (own != nullptr && !own->status.empty()) out << "\n**" << own->status << "**\n";
    if (own != nullptr) write_text(out, own->text);
    write_layout_notes(out, section.layout, section.code);
    if (!section.family) {
      write_field_table(out, section, section.keywords.front());
      write_examples(out, own);
      return;
    }
    out << "\n| keyword | kind | |\n|---|---|---|\n";
    for (const Keyword& k : section.keywords) {
      std::string status = member_status(section, k);
      if (!k.same_as.empty()) status = "read as *" + k.same_as + (status.empty() ? "" : "; " + status);
      out << "| *" << k.name << " | " << (k.subtype >= 0 ? std::to_string(k.subtype) : "")
          << " | " << status << " |\n";
    }
    if (!section.members_own_tables) {
      write_field_table(out, section, section.keywords.front());
      write_examples(out, own);
    } else {
      write_examples(out, own);
    }
    for (const Keyword& k : section.keywords) {
      const KeywordNotes* member = notes_of(k.name);
      const bool own_table = section.members_own_tables && k.same_as.empty();
      if (!own_table && (member == nullptr || (member->text.empty() && member->examples.empty())))
        continue;
      // A member named as its family (*FUNCTION) is the family's section.
      if (!own_table && k.name == section.notes_name) continue;
      out << "\n<a id=\"kw-" << anchor(k.name) << "\"></a>\n\n### *" << k.name << "\n";
      const std::string status = member_status(section, k);
      if (!status.empty()) out << "\n**" << status << ".**\n";
      if (member != nullptr) write_text(out, member->text);
      if (own_table) write_field_table(out, section, k);
      write_examples(out, member);
    }
  }

  const Notes& notes_;
  const FieldTable& fields_;
  const QuantityTables quantities_;
  std::vector<Section> sections_;
  std::vector<KnownKeyword> specials_, obsolete_;
  std::set<std::string> known_names_;
};

}  // namespace

int main(int argc, char** argv) {
  install_layer_services();
  install_material_tables();
  if (argc == 4 && std::string(argv[1]) == "--check") {
    const Notes notes = read_notes(argv[2]);
    FieldTable fields = read_field_table(argv[3]);
    add_material_field_rows(fields);
    add_damage_field_rows(fields);
    const Reference reference(notes, fields);
    const std::vector<std::string> missing = reference.missing();
    for (const std::string& line : missing) std::cout << line << "\n";
    if (!missing.empty()) {
      std::cout << "keyword_doc: " << missing.size()
                << " keywords lack field names, meanings or an example in "
                   "tools/keyword_doc/fields.txt and notes.txt\n";
      return 1;
    }
    return 0;
  }
  if (argc != 4) fail("usage: keyword_doc NOTES FIELDS OUTPUT | keyword_doc --check NOTES FIELDS");
  const Notes notes = read_notes(argv[1]);
  FieldTable fields = read_field_table(argv[2]);
  add_material_field_rows(fields);
  add_damage_field_rows(fields);
  const Reference reference(notes, fields);
  std::ofstream file(argv[3], std::ios::binary);
  file << reference.write();
  if (!file) fail(std::string("cannot write ") + argv[3]);
  return 0;
}
