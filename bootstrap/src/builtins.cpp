/*
 * Finds built-ins by name and hands each call to the function of its family, and runs the methods
 * of library values from a method table. kBuiltins is expanded from the same list as BuiltinId, so
 * an id indexes its name, argument counts and family function directly. The method rows are parsed
 * once, on first use, into MethodRules: each kind named in a row's receivers column gets one
 * Target, or one per argument count, naming a library function, a routine written here, a refusal
 * for fixed collections, a copy, or no method. call_method picks the receiver kind's targets,
 * checks the count, runs the chosen target, and ends the run when the result's kind differs from
 * the one the row promises compiled code.
 */
#include "builtins.hpp"

#include <algorithm>
#include <unordered_map>

#include "builtin_families.hpp"
#include "interp.hpp"
#include "method_table.hpp"

namespace kep {

using Family = Value (*)(BuiltinId, Value*, int);

// One row of the built-in table: the name programs call, the argument counts as the list gives
// them, and the family function that runs the call.
struct BuiltinInfo {
  const char* name;
  int min_args, max_args;
  Family call;
};

// Built in list order, so row i belongs to the BuiltinId with value i.
static const BuiltinInfo kBuiltins[] = {
#define X(id, name, lo, hi, family) {name, lo, hi, call_##family##_builtin},
    KEP_BUILTINS(X)
#undef X
};

int find_builtin(const std::string& name) {
  // Made on the first lookup and kept for the run; later lookups only search it.
  static std::unordered_map<std::string, int> table = [] {
    std::unordered_map<std::string, int> t;
    // If two rows shared a name, the later row would overwrite the earlier in the map and the
    // earlier could not be found.
    for (int i = 0; i < B_COUNT; i++) t[kBuiltins[i].name] = i;
    return t;
  }();
  auto found = table.find(name);
  return found == table.end() ? -1 : found->second;
}

// Copies the two counts of the row; -1 in max_args means the evaluator does not check the count.
void builtin_arity(int id, int& min_args, int& max_args) {
  min_args = kBuiltins[id].min_args;
  max_args = kBuiltins[id].max_args;
}

const char* builtin_name(BuiltinId id) { return kBuiltins[id].name; }

[[noreturn]] void unsupported_builtin(BuiltinId id) {
  fatal_unsupported(std::string("the built-in ") + builtin_name(id) + " is not available in the bootstrap interpreter");
}

// The returned reference points into the String that v holds, so it is only good while that String
// lives.
const std::string& need_str(const Value& v, const char* what) {
  if (v.tag != T_STR) raise_text(std::string("TypeError: ") + what + " expects a String, got " + kind_name(v));
  return as_str(v)->s;
}

// The family function receives the id back, so one function can serve all the members of its
// family with a switch.
Value call_builtin(int id, Value* a, int count) { return kBuiltins[id].call((BuiltinId)id, a, count); }

// ---------------------------------------------------------------- methods

namespace {

[[noreturn]] void method_error(const std::string& text) { raise_text("TypeError: " + text); }

// The run-time routines that method rows name, as kep0 runs them.
using Routine = Value (*)(const Value& receiver, std::vector<Value>& args);

// Typed arrays refuse items of the wrong kind; an IntArray or FloatArray item that passes then
// falls through to the same push as a List, while a ByteArray stores one byte and returns. Any
// other receiver kind takes any item.
Value append_routine(const Value& receiver, std::vector<Value>& args) {
  const Value& item = args[0];
  switch (receiver.tag) {
    case T_INTARR:
      if (item.tag != T_INT) method_error("IntArray append requires an Int");
      break;
    case T_FLOATARR:
      if (item.tag != T_FLOAT) method_error("FloatArray append requires a Float");
      break;
    case T_BYTES:
      if (item.tag != T_INT) method_error("ByteArray append requires an Int");
      // A ByteArray keeps bytes, so an Int such as 256 or -1 is refused before the narrowing cast
      // could change it.
      if (item.i < 0 || item.i > 255) raise_text("ValueError: ByteArray value is outside 0..255");
      as_bytes(receiver)->b.push_back((uint8_t)item.i);
      return Value();
    default: break;
  }
  as_seq(receiver)->v.push_back(item);
  return Value();
}

Value clear_routine(const Value& receiver, std::vector<Value>&) {
  if (receiver.tag == T_BYTES)
    as_bytes(receiver)->b.clear();
  else
    as_seq(receiver)->v.clear();
  return Value();
}

Value keys_routine(const Value& receiver, std::vector<Value>&) {
  Value list = make_seq(T_LIST);
  as_seq(list)->v = dict_keys(as_dict(receiver));
  return list;
}

// get: the value under the key, or the default (None when not given).
Value value_routine(const Value& receiver, std::vector<Value>& args) {
  // dict_find gives the entry's index, or a negative number when the key is absent.
  int64_t entry = dict_find(as_dict(receiver), args[0]);
  if (entry >= 0) return as_dict(receiver)->vals[(size_t)entry];
  return args.size() > 1 ? args[1] : Value();
}

}  // namespace

// What a receiver of one kind gets for one count of arguments: the words
// of the receivers column, and F_ABSENT for a kind that has no such method.
enum Form { F_ABSENT, F_LIBRARY, F_ROUTINE, F_FIXED, F_FIXED_COPY, F_NO_COUNT };

// The form decides which of the other fields counts: function only for F_LIBRARY, routine only for
// F_ROUTINE.
struct Target {
  Form form = F_ABSENT;
  std::string function;  // F_LIBRARY
  Routine routine = nullptr;
};

// One method name as the method table describes it: the default count range, the result the
// compiler assumes, two flags, the target for kinds not named, and the targets of each named kind.
struct MethodRule {
  std::string name;
  int first = 0, last = 0;
  std::string result;  // the static type the compiler gives the call's value
  enum { ANY, KIND, RECEIVER } result_is = ANY;
  Tag result_tag = T_NONE;  // KIND
  bool last_first = false, none_default = false;
  // Set when a group lists several targets; the targets of a kind are then read by argument count,
  // target i for i arguments.
  bool counted_by_kind = false;  // some kind has a target for each count
  Target others;
  std::vector<Target> kinds[T_DICT + 1];  // by tag; empty: the kind is not named
};

namespace {

// Splits on single spaces and drops empty pieces, so "a  b" gives the two words a and b.
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

bool has_word(const std::string& text, const char* word) {
  for (const std::string& w : words(text))
    if (w == word) return true;
  return false;
}

// Compares with each tag's name in turn; a kind the table names that matches no tag ends the run.
Tag kind_tag(const std::string& kind) {
  for (int t = T_NONE; t <= T_DICT; t++)
    if (kind == tag_name((Tag)t)) return (Tag)t;
  fatal_unsupported("the method table names an unknown kind " + kind);
}

// The order of the tests matters: the exact words come first, any other word that starts with
// runtime_ must be one of the routines below or the run ends, and what is left is the name of a
// library function.
Target parse_target(const std::string& word) {
  static const std::unordered_map<std::string, Routine> routines = {
      {"runtime_list_append", append_routine},
      {"runtime_list_clear", clear_routine},
      {"runtime_dict_keys", keys_routine},
      {"runtime_dict_value", value_routine},
  };
  Target target;
  if (word == "fixed") {
    target.form = F_FIXED;
  } else if (word == "fixed_copy") {
    target.form = F_FIXED_COPY;
  } else if (word == "-") {
    target.form = F_NO_COUNT;
  } else if (word.rfind("runtime_", 0) == 0) {
    auto found = routines.find(word);
    if (found == routines.end()) fatal_unsupported("the method table names an unknown routine " + word);
    target.form = F_ROUTINE;
    target.routine = found->second;
  } else {
    target.form = F_LIBRARY;
    target.function = word;
  }
  return target;
}

// The groups "KIND ...: TARGET ..." of a receivers column.
void parse_receivers(MethodRule& rule, const std::string& text) {
  // Groups are separated by semicolons; in a group the kinds stand before the colon and the
  // targets after it, e.g. "List Tuple: f g" gives both kinds the targets f for no argument and g
  // for one.
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(';', at);
    if (end == std::string::npos) end = text.size();
    std::string group = text.substr(at, end - at);
    size_t colon = group.find(':');
    std::vector<Target> targets;
    for (const std::string& word : words(group.substr(colon + 1))) targets.push_back(parse_target(word));
    if (targets.size() > 1) rule.counted_by_kind = true;
    // Each kind named gets its own copy of the targets; a kind named again in a later group takes
    // the later targets.
    for (const std::string& kind : words(group.substr(0, colon))) rule.kinds[kind_tag(kind)] = targets;
    at = end + 1;
  }
}

struct MethodRow {
  const char *name;
  int first, last;
  const char *result, *flags, *others, *receivers;
};

// One row for each entry of the method list, in its order.
const MethodRow kMethodRows[] = {
#define X(...) {__VA_ARGS__},
    KEP_METHODS(X)
#undef X
};

// A result of "receiver" promises the receiver's own kind, "Any" promises nothing, and any other
// word must be a kind name. An empty others column leaves others absent.
MethodRule rule_of(const MethodRow& row) {
  MethodRule rule;
  rule.name = row.name;
  rule.first = row.first;
  rule.last = row.last;
  rule.result = row.result;
  if (rule.result == "receiver") {
    rule.result_is = MethodRule::RECEIVER;
  } else if (rule.result != "Any") {
    rule.result_is = MethodRule::KIND;
    rule.result_tag = kind_tag(rule.result);
  }
  rule.last_first = has_word(row.flags, "last_first");
  rule.none_default = has_word(row.flags, "none_default");
  if (*row.others) rule.others = parse_target(row.others);
  parse_receivers(rule, row.receivers);
  return rule;
}

// Parsed once on first use; a row whose name repeats an earlier one replaces it.
const std::unordered_map<std::string, MethodRule>& method_table() {
  static const std::unordered_map<std::string, MethodRule> table = [] {
    std::unordered_map<std::string, MethodRule> t;
    for (const MethodRow& row : kMethodRows) t[row.name] = rule_of(row);
    return t;
  }();
  return table;
}

bool is_typed_array(Tag tag) { return tag == T_INTARR || tag == T_FLOATARR || tag == T_BYTES; }

// The count of arguments a receiver's kind takes, refused as the compiler
// refuses it.
void check_count(const MethodRule& rule, const std::vector<Target>& named, int n) {
  int first = rule.first, last = rule.last;
  if (named.size() > 1) {
    first = 0;
    while (named[first].form == F_NO_COUNT) first++;
    last = (int)named.size() - 1;
  }
  if (n >= first && n <= last) return;
  if (rule.counted_by_kind) method_error("invalid " + rule.name + " argument count");
  if (rule.first == rule.last)
    method_error("method " + rule.name + " expects " + std::to_string(rule.first) + " argument(s), got " +
                 std::to_string(n));
  method_error("method " + rule.name + " expects " + std::to_string(rule.first) + " or " +
               std::to_string(rule.last) + " argument(s), got " + std::to_string(n));
}

// helper lives as long as the program: library_function keeps it.
Value call_helper(const char* helper, const Value& receiver, std::vector<Value>& args) {
  std::vector<Value> all;
  all.reserve(args.size() + 1);
  all.push_back(receiver);
  for (Value& v : args) all.push_back(std::move(v));
  return call_function(library_function(helper), all.data(), (int)all.size());
}

// The value of a method that the receiver's kind has: compiled code takes
// it to be of the kind the row's result names.
Value run_target(const MethodRule& rule, const Target& target, const Value& receiver, std::vector<Value>& args) {
  switch (target.form) {
    case F_LIBRARY:
      // Pads the arguments with default Values up to the row's last count, e.g. a last count of 2
      // and one argument gives a helper call with the receiver and two arguments.
      if (rule.none_default) args.resize(rule.last);
      return call_helper(target.function.c_str(), receiver, args);
    case F_ROUTINE: return target.routine(receiver, args);
    // The helper's copy is relabelled with the receiver's kind, so that a copy keeps the
    // receiver's kind.
    case F_FIXED_COPY: return relabel_list(call_helper("__kep_copy", receiver, args), receiver.tag);
    case F_FIXED: method_error("fixed collection does not support " + rule.name);
    default: break;
  }
  // Reached by F_ABSENT and F_NO_COUNT, e.g. a "-" between two counted targets; typed arrays get
  // their own message.
  if (is_typed_array(receiver.tag))
    method_error(std::string(kind_name(receiver)) + " method is not implemented: " + rule.name);
  method_error(rule.name + " is not a method of " + kind_name(receiver));
}

}  // namespace

const MethodRule* find_library_method(const std::string& name) {
  auto found = method_table().find(name);
  return found == method_table().end() ? nullptr : &found->second;
}

bool evaluates_last_first(const MethodRule* rule) { return rule->last_first; }

Value call_method(const Value& receiver, const MethodRule* found, const std::string& name, std::vector<Value>& args) {
  if (!found) method_error("unknown method " + name + " of " + kind_name(receiver));
  const MethodRule& rule = *found;
  int n = (int)args.size();
  // The receiver's tag indexes the per-kind targets; an empty vector means the row does not name
  // the kind.
  const std::vector<Target>& named = rule.kinds[receiver.tag];
  check_count(rule, named, n);
  static const Target absent;
  // A single target serves every count; several are indexed by the count that check_count let
  // through; a typed array the row does not name gets no method, and any other unnamed kind gets
  // the others target.
  const Target& target = !named.empty()                 ? named.size() == 1 ? named[0] : named[n]
                         : is_typed_array(receiver.tag) ? absent
                                                        : rule.others;
  Value result = run_target(rule, target, receiver, args);
  // The compiler typed the call by the row's result, so a value of another kind would make the two
  // disagree: the run ends instead of going on with it.
  if (rule.result_is != MethodRule::ANY &&
      result.tag != (rule.result_is == MethodRule::KIND ? rule.result_tag : receiver.tag))
    fatal_unsupported("the method " + name + " of a " + kind_name(receiver) + " gave a " + kind_name(result) +
                      ", which compiled code would take for " + rule.result);
  return result;
}

}  // namespace kep
