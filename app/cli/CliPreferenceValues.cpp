/*
 * Turns preference text from the command line into typed values and back. parseRunSetting() splits
 * KEY=VALUE, finds the key with knownPreference(), takes the kind from the value's prefix or the
 * table entry, and passes the result through checkValueOfKey(). Functions with a `problem`
 * argument fill it only when they refuse. Real numbers are read and printed without regard to the
 * user's locale.
 */
#include "CliPreferenceValues.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <variant>
#include <vector>

#include "CliSuggestion.h"
#include "platform/NumberFormat.h"

namespace tavlo::cli {

namespace {

// A kind prefix is the letters before the first ':' of a value.
bool hasKindPrefix(const std::string& text, std::size_t colon) {
  // npos is ruled out first, as adding it to begin() would run past the end. "bool:true" has a
  // prefix; ":x" and "a1:x" have none.
  return colon != std::string::npos && colon > 0 &&
         std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon),
                     [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

bool parseInteger(const std::string& text, std::int64_t& value) {
  const char* begin = text.data();
  // from_chars() takes a minus sign but no plus, so a leading plus is stepped over. It skips no
  // spaces and reports overflow, so " 5" and a number beyond 64 bits are refused; "5x" fails the
  // end check.
  if (!text.empty() && text.front() == '+') ++begin;
  auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && begin != end;
}

bool parseReal(const std::string& text, double& value) {
  if (text.empty()) return false;
  // The C locale's decimal point, whatever the user's locale says.
  locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
  char* end = nullptr;
  errno = 0;
  value = strtod_l(text.c_str(), &end, cLocale);
  freelocale(cLocale);
  // errno catches overflow such as "1e999", the end pointer catches trailing text as in "0.5x",
  // and isfinite() catches "inf" and "nan", which strtod_l() reads without an error.
  return errno == 0 && end == text.c_str() + text.size() && std::isfinite(value);
}

const preference::Entry* knownPreference(const std::string& key, std::string& problem) {
  std::vector<std::string> keys;
  std::string known;
  for (const preference::Entry* entry : preference::kEntries) {
    if (entry->key == key) return entry;
    keys.emplace_back(entry->key);
    known += (known.empty() ? "" : ", ") + keys.back();
  }
  problem = "unknown preference key '" + key + "'";
  if (const auto closest = closestName(key, keys)) problem += " (did you mean " + *closest + "?)";
  problem += "; the known keys are " + known + ".";
  return nullptr;
}

std::string kindFlag(const platform::PreferenceValue& value) {
  // The cases follow the order of the alternatives in PreferenceValue and must change with it;
  // valueText() goes by type instead.
  switch (value.index()) {
    case 0: return "-bool";
    case 1: return "-int";
    case 2: return "-float";
    default: return "-string";
  }
}

std::string valueText(const platform::PreferenceValue& value) {
  if (const bool* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
  if (const auto* i = std::get_if<std::int64_t>(&value)) return formatLong(*i);
  if (const double* d = std::get_if<double>(&value)) {
    char buffer[64];
    // Without a format, to_chars() gives the shortest text that reads back as the same double,
    // such as "0.1". It writes no terminator, so result.ptr marks the end.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, *d);
    return std::string(buffer, result.ptr);
  }
  return std::get<std::string>(value);
}

bool parseValueOfKind(std::string_view kind, const std::string& text, platform::PreferenceValue& value,
                      std::string& problem) {
  // `value` is assigned only once the text has passed, so a refusal leaves it as it was. The bool
  // words are exact: "TRUE" and "1" are refused.
  if (kind == "bool") {
    if (text != "true" && text != "false") {
      problem = "bool takes true or false, not '" + text + "'.";
      return false;
    }
    value = text == "true";
  } else if (kind == "int") {
    std::int64_t number = 0;
    if (!parseInteger(text, number)) {
      problem = "int takes a whole number, not '" + text + "'.";
      return false;
    }
    value = number;
  } else if (kind == "float") {
    double number = 0;
    if (!parseReal(text, number)) {
      problem = "float takes a number, not '" + text + "'.";
      return false;
    }
    value = number;
  } else if (kind == "string") {
    value = text;
  } else {
    problem = "unknown kind '" + std::string(kind) + "' (use bool, int, float or string).";
    return false;
  }
  return true;
}

bool checkValueOfKey(const preference::Entry& entry, const std::string& text, const platform::PreferenceValue& value,
                     std::string& problem) {
  if (preference::isUsableValue(entry, value)) return true;
  problem = std::string(entry.key) + " takes " + preference::usableWholeNumbers() + ", not '" + text + "'.";
  return false;
}

bool parseRunSetting(const std::string& setting, std::string& key, platform::PreferenceValue& value,
                     std::string& problem) {
  // The first '=' splits, so the value may contain more of them: "k=a=b" gives the text "a=b".
  const std::size_t equals = setting.find('=');
  if (equals == std::string::npos) {
    problem = "--set takes KEY=VALUE, not '" + setting + "'.";
    return false;
  }
  key = setting.substr(0, equals);
  const std::string text = setting.substr(equals + 1);
  const preference::Entry* entry = knownPreference(key, problem);
  if (entry == nullptr) return false;
  std::string kindProblem;
  bool parsed = false;
  // Letters before a colon are always read as a kind, so a plain string such as "abc:def" is
  // refused as an unknown kind and has to be written "string:abc:def".
  if (const std::size_t colon = text.find(':'); hasKindPrefix(text, colon)) {
    parsed = parseValueOfKind(std::string_view(text).substr(0, colon), text.substr(colon + 1), value, kindProblem);
  } else if (entry->kind == preference::Kind::boolean) {
    parsed = parseValueOfKind("bool", text, value, kindProblem);
  } else {
    value = text;  // stored as a string, as the default is
    parsed = true;
  }
  // The whole text goes along, prefix included, so that the refusal quotes what was typed, as in
  // "not 'int:0'". By then `value` is already assigned, so callers must not use it after false.
  if (parsed) parsed = checkValueOfKey(*entry, text, value, kindProblem);
  if (!parsed) problem = "--set " + key + ": " + kindProblem;
  return parsed;
}

}  // namespace tavlo::cli
