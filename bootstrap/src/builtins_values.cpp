// Built-ins that convert values between kinds, measure and compare them,
// name their kinds, and the hooks that reach the value representation.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "builtin_families.hpp"
#include "utf8.hpp"

namespace kep {

// The count items from position from copied to position to of the same
// items, each read before it is written over (the compiled
// runtime_move_items); a range that leaves the items moves nothing.
template <typename Items>
static void move_range(Items& items, int64_t to, int64_t from, int64_t count) {
  int64_t n = (int64_t)items.size();
  if (to < 0 || from < 0 || to > n - count || from > n - count) return;
  if (to < from) std::copy(items.begin() + from, items.begin() + from + count, items.begin() + to);
  else std::copy_backward(items.begin() + from, items.begin() + from + count, items.begin() + to + count);
}

// A double's sign and magnitude, and the word of an infinity or a NaN
// ("inf", "-inf", "nan"; nullptr for a finite one), which both Float texts
// write.
struct FloatParts {
  bool negative;
  double magnitude;
  const char* word;
};

static FloatParts float_parts(double x) {
  uint64_t bits;
  memcpy(&bits, &x, 8);
  uint64_t m = bits & ~(1ULL << 63);
  FloatParts parts{(bits >> 63) != 0, 0.0, nullptr};
  memcpy(&parts.magnitude, &m, 8);
  if (m == 0x7FF0000000000000ULL) parts.word = parts.negative ? "-inf" : "inf";
  if (m > 0x7FF0000000000000ULL) parts.word = "nan";
  return parts;
}

static std::string six_decimal_text(double x) {
  FloatParts parts = float_parts(x);
  if (parts.word) return parts.word;
  double magnitude = parts.magnitude;
  const char* sign = parts.negative ? "-" : "";
  // From 2^63 on the number is a whole one with no Int form: its exact
  // decimal digits, as the compiled routine writes them.
  if (magnitude >= 9223372036854775808.0) {
    char whole_digits[320];
    snprintf(whole_digits, sizeof whole_digits, "%.0f", magnitude);
    return std::string(sign) + whole_digits + ".000000";
  }
  int64_t whole = float_to_int(magnitude);
  uint64_t fraction = (uint64_t)float_to_int((magnitude - (double)whole) * 1000000.0);
  char digits[7];
  for (int k = 5; k >= 0; k--) {
    digits[k] = (char)('0' + fraction % 10);
    fraction /= 10;
  }
  digits[6] = 0;
  return std::string(sign) + int_text(whole) + "." + digits;
}

// The Float text that programs see: the shortest digits that read back as
// the same double (the nearest of them, ties to an even last digit), whole
// values below 2^63 as their Int digits and ".0", the point placed plainly
// for a leading digit from 10^-6 to 10^15 and scientifically outside.
static std::string float_text(double x) {
  FloatParts parts = float_parts(x);
  if (parts.word) return parts.word;
  double magnitude = parts.magnitude;
  std::string out = parts.negative ? "-" : "";
  if (magnitude < 9223372036854775808.0 && magnitude == std::trunc(magnitude))
    return out + int_text((int64_t)magnitude) + ".0";
  // The digits and the exponent of "d.ddde+XX".
  char scientific[64];
  char* end = std::to_chars(scientific, scientific + sizeof scientific, magnitude, std::chars_format::scientific).ptr;
  std::string digits;
  char* p = scientific;
  for (; *p != 'e'; p++)
    if (*p != '.') digits += *p;
  int64_t e = std::strtoll(std::string(p + 1, end).c_str(), nullptr, 10);
  bool plain = e > -7 && e < 16;
  int64_t point = plain ? e + 1 : 1;
  auto digit = [&](int64_t j) { return j >= 0 && j < (int64_t)digits.size() ? digits[(size_t)j] : '0'; };
  if (point <= 0) out += '0';
  for (int64_t j = 0; j < point; j++) out += digit(j);
  out += '.';
  for (int64_t j = point; j < std::max((int64_t)digits.size(), point + 1); j++) out += digit(j);
  if (!plain) out += (e < 0 ? "e" : "e+") + int_text(e);
  return out;
}

// The double nearest to a decimal text -?D*(.D*)?([eE][+-]?D+)? with a
// digit before the exponent, whose exponent's digits stop counting at 10^8
// as the compiled routine's do; None for any other text.
static Value text_float(const Value& v) {
  if (v.tag != T_STR) return Value();
  const std::string& t = as_str(v)->s;
  size_t i = 0, n = t.size();
  bool negative = i < n && t[i] == '-';
  if (i < n && (t[i] == '-' || t[i] == '+')) i++;
  std::string digits;
  int64_t fraction = 0;
  bool point = false;
  for (; i < n; i++) {
    if (t[i] >= '0' && t[i] <= '9') {
      digits += t[i];
      fraction += point;
    } else if (t[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits.empty()) return Value();
  int64_t exponent = 0;
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    i++;
    bool exponent_negative = i < n && t[i] == '-';
    if (i < n && (t[i] == '-' || t[i] == '+')) i++;
    size_t first = i;
    for (; i < n && t[i] >= '0' && t[i] <= '9'; i++)
      if (exponent < 100000000) exponent = exponent * 10 + (t[i] - '0');
    if (i == first) return Value();
    if (exponent_negative) exponent = -exponent;
  }
  if (i != n) return Value();
  std::string exact = (negative ? "-" : "") + digits + "e" + std::to_string(exponent - fraction);
  return Value::real(std::strtod(exact.c_str(), nullptr));
}

// The library's merge sort of a List's items, making the very comparisons
// it makes: a List in order is left as it is; the runs start after the
// items in order from the first when those are half or more (then merged
// with them last), else at the first; runs of width 1, 2, 4, ... are
// merged between the items and one copy, the right run's item first only
// when it is below the left run's.
static void merge_sort_items(std::vector<Value>& items) {
  auto below = [](const Value& x, const Value& y) { return op_order(x, y) == -1; };
  size_t n = items.size();
  size_t ordered = 1;
  while (ordered < n && !below(items[ordered], items[ordered - 1])) ordered++;
  if (ordered >= n) return;
  if (ordered * 2 < n) ordered = 0;
  std::vector<Value> copy = items;
  std::vector<Value>* source = &items;
  std::vector<Value>* target = &copy;
  size_t width = 1;
  while (width < n - ordered || ordered > 0) {
    size_t start = ordered;
    if (width >= n - ordered) {
      start = 0;
      width = ordered;
      ordered = 0;
    }
    while (start < n) {
      size_t middle = std::min(start + width, n), stop = std::min(middle + width, n);
      size_t left = start, right = middle;
      for (size_t k = start; k < stop; k++) {
        if (left < middle && (right == stop || !below((*source)[right], (*source)[left])))
          (*target)[k] = (*source)[left++];
        else
          (*target)[k] = (*source)[right++];
      }
      start = stop;
    }
    std::swap(source, target);
    width *= 2;
  }
  if (source != &items) items = *source;
}

// Sorts a List whose items are all Strings (by their bytes), or all Ints
// and Floats with no NaN (by value), as the library's sort does: 1; any
// other value is left as it is: 0.
static Value list_sort(const Value& v) {
  if (v.tag != T_LIST) return Value::integer(0);
  auto& items = as_seq(v)->v;
  bool texts = true, numbers = true;
  for (const Value& item : items) {
    texts = texts && item.tag == T_STR;
    numbers = numbers && (item.tag == T_INT || (item.tag == T_FLOAT && !std::isnan(item.f)));
  }
  if (!texts && !numbers) return Value::integer(0);
  merge_sort_items(items);
  return Value::integer(1);
}

// Order of two values for min and max: numbers by value, a NaN below everything.
static int compare_any(const Value& a, const Value& b) {
  int order = op_order(a, b);
  return order == -2 ? -1 : order;
}

Value call_value_builtin(BuiltinId id, Value* a, int count) {
  switch (id) {
    case B_gc: return Value::integer(0);
    case B_test_small_tables: return Value();
    // The masks a compiled program reports before its heap grows: the
    // object map's first page of granules, the first intern table's slots.
    case B_object_table_mask: return Value::integer(0x7FFF);
    case B_intern_table_mask: return Value::integer(0xFFFF);
    case B_Bool: return Value::boolean(truth(a[0]));
    case B_Int:
      switch (a[0].tag) {
        case T_INT: return a[0];
        case T_BOOL: return Value::integer(a[0].i);
        case T_FLOAT: return Value::integer(float_to_int(a[0].f));
        case T_STR: return call_library("__kep_parse_int", {a[0]});
        default: return call_library("__kep_int_any", {a[0]});
      }
    case B_Float:
      switch (a[0].tag) {
        case T_FLOAT: return a[0];
        case T_INT: return Value::real((double)a[0].i);
        case T_STR: return call_library("__kep_parse_float", {a[0]});
        default: return call_library("__kep_float_any", {a[0]});
      }
    case B_String: return to_string(a[0]);
    case B_List: return call_library("__kep_list", {a[0]});
    case B_Tuple: return relabel_list(call_library("__kep_list", {a[0]}), T_TUPLE);
    case B_RealArray: return relabel_list(call_library("__kep_real_array", {a[0]}), T_REAL);
    case B_Dictionary: return call_library("__kep_dictionary", {a[0]});
    case B_len: return Value::integer(length_of(a[0]));
    case B_chr: {
      int64_t c = int_of(a[0], "chr");
      if (c < 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) raise_text("ValueError: invalid code point");
      return make_str(utf8_of((uint64_t)c));
    }
    case B_ord: return Value::integer(ord_of(need_str(a[0], "ord")));
    case B_abs:
      if (a[0].tag == T_INT) return Value::integer(a[0].i < 0 ? (int64_t)(0 - (uint64_t)a[0].i) : a[0].i);
      if (a[0].tag == T_FLOAT) return Value::real(std::fabs(a[0].f));
      raise_text(std::string("TypeError: abs expects a number, got ") + kind_name(a[0]));
    case B_sum: return call_library("__kep_sum", {a[0]});
    case B_min:
    case B_max:
      if (count == 1) return call_library(id == B_min ? "__kep_min" : "__kep_max", {a[0]});
      if (id == B_min) return compare_any(a[0], a[1]) <= 0 ? a[0] : a[1];
      return compare_any(a[0], a[1]) >= 0 ? a[0] : a[1];
    case B_type:
      if (a[0].tag == T_DICT && as_dict(a[0])->cls) return make_str(as_dict(a[0])->is_class ? "Class" : "Instance");
      return make_str(kind_name(a[0]));

    case B_float_string: return make_str(six_decimal_text(float_of(a[0])));
    case B_float_from_int: return Value::real((double)int_of(a[0], "__kep_float_from_int"));
    case B_float_to_int: return Value::integer(float_to_int(float_of(a[0])));
    case B_float_bits: {
      if (a[0].tag != T_FLOAT) raise_text(std::string("TypeError: __kep_float_bits expects a Float, got ") + kind_name(a[0]));
      return Value::integer(a[0].i);
    }
    case B_float_text: {
      if (a[0].tag != T_FLOAT) raise_text(std::string("TypeError: __kep_float_text expects a Float, got ") + kind_name(a[0]));
      return make_str(float_text(a[0].f));
    }
    case B_float_remainder: {
      for (int i = 0; i < 2; i++)
        if (a[i].tag != T_FLOAT)
          raise_text(std::string("TypeError: __kep_float_remainder expects a Float, got ") + kind_name(a[i]));
      return Value::real(std::fmod(a[0].f, a[1].f));
    }
    case B_text_float: return text_float(a[0]);
    case B_list_sort: return list_sort(a[0]);
    case B_find_equal: {
      // The first item of a List, Tuple or RealArray from position first
      // on that is equal by raw_equal, or -1 (also for a negative first),
      // as runtime_sequence_find scans them; -2 for another kind and for
      // a collection looked for, which the library compares itself.
      int64_t first = int_of(a[2], "__kep_find_equal");
      if (a[0].tag != T_LIST && a[0].tag != T_TUPLE && a[0].tag != T_REAL) return Value::integer(-2);
      if (a[1].tag >= T_LIST) return Value::integer(-2);
      if (first < 0) return Value::integer(-1);
      const std::vector<Value>& items = as_seq(a[0])->v;
      for (size_t i = (size_t)first; i < items.size(); i++)
        if (raw_equal(items[i], a[1])) return Value::integer((int64_t)i);
      return Value::integer(-1);
    }
    case B_float_from_bits: {
      Value r = Value::real(0.0);
      r.i = int_of(a[0], "__kep_float_from_bits");
      return r;
    }
    case B_raw_equal: return Value::integer(raw_equal(a[0], a[1]) ? 1 : 0);
    case B_is_heap: return Value::integer(a[0].tag == T_INT ? 0 : 1);
    case B_address:
    case B_raw_int:
      switch (a[0].tag) {
        case T_INT:
        case T_BOOL:
        case T_FLOAT: return Value::integer(a[0].i);
        case T_NONE: return Value::integer(0);
        case T_FUNC: return Value::integer((int64_t)(uintptr_t)a[0].fn);
        default: return Value::integer((int64_t)(uintptr_t)a[0].o);
      }
    case B_typed_int:
    case B_unbox_int: return a[0];
    case B_unbox_bool: return a[0].tag == T_BOOL ? Value::integer(a[0].i) : a[0];
    case B_box_int: return Value::integer(int_of(a[0], "__kep_box_int"));
    case B_box_bool: return Value::boolean(truth(a[0]));
    case B_box_none: return Value();
    case B_box_function: return a[0];
    case B_parse_literal_int: {
      uint64_t v = 0;
      for (unsigned char c : need_str(a[0], "__kep_parse_literal_int")) v = v * 10 + (uint64_t)(c - 48);
      return Value::integer((int64_t)v);
    }
    case B_string_chars: {
      need_str(a[0], "__kep_string_chars");
      StrObj* s = as_str(a[0]);
      Value list = make_seq(T_LIST);
      auto& items = as_seq(list)->v;
      items.reserve((size_t)str_chars(s));
      const std::string& t = s->s;
      for (size_t off = 0; off < t.size();) {
        size_t width = std::min(utf8_width((unsigned char)t[off]), t.size() - off);
        bool ascii = (unsigned char)t[off] < 0x80;
        items.push_back(ascii ? ascii_char((unsigned char)t[off]) : make_str(t.substr(off, width)));
        off += width;
      }
      return list;
    }
    case B_type_code: return Value::integer(type_code(a[0]));
    case B_class_mark:
      // 1 for a class object, 2 for an instance, 0 for any other value.
      if (a[0].tag != T_DICT || !as_dict(a[0])->cls) return Value::integer(0);
      return Value::integer(as_dict(a[0])->is_class ? 1 : 2);
    case B_move_items: {
      int64_t to = int_of(a[1], "__kep_move_items"), from = int_of(a[2], "__kep_move_items");
      int64_t count = int_of(a[3], "__kep_move_items");
      if (count < 1) return Value::integer(0);
      if (a[0].tag == T_TUPLE) raise_text("TypeError: Tuple items are immutable");
      if (a[0].tag == T_BYTES) move_range(as_bytes(a[0])->b, to, from, count);
      else if (is_seq_tag(a[0].tag)) move_range(as_seq(a[0])->v, to, from, count);
      else raise_text(std::string("TypeError: cannot assign items of ") + kind_name(a[0]));
      return Value::integer(0);
    }
    case B_pop_last: {
      if (!is_seq_tag(a[0].tag)) raise_text("TypeError: pop needs a List or an array");
      if (as_seq(a[0])->v.empty()) raise_text("IndexError: pop from empty List");
      Value last = std::move(as_seq(a[0])->v.back());
      as_seq(a[0])->v.pop_back();
      return last;
    }
    default: break;
  }
  unsupported_builtin(id);
}

}  // namespace kep
