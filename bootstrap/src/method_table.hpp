// The methods of Strings, sequences and Dictionaries, one row each: the
// rows of compiler/pure/codegen_method_table.kep, in the same order, with
// the same columns but its `usage`, which only the compiler's reports show.
// That file's header says what each column holds;
// tests/kep0/executor_tables.kep compares the two tables row by row.
#pragma once

// name, first, last, result, flags, others, receivers
#define KEP_METHODS(X) \
  X("strip",      0, 0, "String",   "",             "__kep_strip",       "")                                                                                                              \
  X("lstrip",     0, 0, "String",   "",             "__kep_lstrip",      "")                                                                                                              \
  X("rstrip",     0, 0, "String",   "",             "__kep_rstrip",      "")                                                                                                              \
  X("lower",      0, 0, "String",   "",             "__kep_lower",       "")                                                                                                              \
  X("upper",      0, 0, "String",   "",             "__kep_upper",       "")                                                                                                              \
  X("title",      0, 0, "String",   "",             "__kep_title",       "")                                                                                                              \
  X("capitalize", 0, 0, "String",   "",             "__kep_capitalize",  "")                                                                                                              \
  X("sort",       0, 0, "None",     "",             "",                  "List: __kep_sort; Tuple RealArray: fixed")                                                                      \
  X("reverse",    0, 0, "None",     "",             "",                  "List RealArray: __kep_reverse; Tuple: fixed")                                                                   \
  X("copy",       0, 0, "receiver", "",             "",                  "String List: __kep_copy; Dictionary: __kep_dict_copy; Tuple RealArray: fixed_copy")                             \
  X("keys",       0, 0, "List",     "",             "",                  "Dictionary: runtime_dict_keys")                                                                                 \
  X("values",     0, 0, "List",     "",             "",                  "Dictionary: __kep_dict_values")                                                                                 \
  X("items",      0, 0, "List",     "",             "",                  "Dictionary: __kep_dict_items")                                                                                  \
  X("clear",      0, 0, "None",     "last_first",   "",                  "List IntArray FloatArray ByteArray: runtime_list_clear; Dictionary: __kep_dict_clear; Tuple RealArray: fixed")  \
  X("append",     1, 1, "None",     "",             "",                  "List IntArray FloatArray ByteArray: runtime_list_append; Tuple RealArray: fixed")                               \
  X("startswith", 1, 1, "Bool",     "",             "__kep_startswith",  "")                                                                                                              \
  X("endswith",   1, 1, "Bool",     "",             "__kep_endswith",    "")                                                                                                              \
  X("find",       1, 1, "Int",      "",             "__kep_find",        "")                                                                                                              \
  X("count",      1, 1, "Int",      "",             "",                  "String: __kep_count; List Tuple RealArray: __kep_list_count")                                                   \
  X("split",      1, 1, "List",     "",             "__kep_split",       "")                                                                                                              \
  X("join",       1, 1, "String",   "",             "__kep_join",        "")                                                                                                              \
  X("extend",     1, 1, "None",     "",             "",                  "List: __kep_extend; Tuple RealArray: fixed")                                                                    \
  X("remove",     1, 1, "Any",      "",             "",                  "List: __kep_remove; Tuple RealArray: fixed")                                                                    \
  X("index",      1, 1, "Int",      "",             "",                  "String: __kep_string_index; List Tuple RealArray: __kep_list_index")                                            \
  X("update",     1, 1, "Any",      "",             "",                  "Dictionary: __kep_update")                                                                                      \
  X("replace",    2, 2, "String",   "",             "__kep_replace",     "")                                                                                                              \
  X("insert",     2, 2, "Any",      "",             "",                  "List: __kep_insert; Tuple RealArray: fixed")                                                                    \
  X("get",        1, 2, "Any",      "none_default", "",                  "Dictionary: runtime_dict_value")                                                                                \
  X("setdefault", 2, 2, "Any",      "",             "",                  "Dictionary: __kep_setdefault")                                                                                  \
  X("pop",        0, 1, "Any",      "last_first",   "",                  "List: __kep_pop __kep_pop_at; Dictionary: - __kep_dict_pop __kep_dict_pop_default; Tuple RealArray: fixed")    
