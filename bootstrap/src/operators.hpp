// The binary operators, one row each, from the loosest binding to the
// tightest: the rows of the compiler's table (compiler/pure/operator_table.kep)
// in the same order, as tests/kep0/operator_rows.kep checks. The lexer takes
// the operators' symbols from here, the parser climbs precedence by their
// levels and the resolver finds what each one runs.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

namespace kep {

// Each row: id, symbol, precedence level (1 binds loosest), order: left
// (a - b - c is (a - b) - c), right (2 ^ 3 ^ 2 is 2 ^ (3 ^ 2)) or chain (the
// level's operators make one compare node). A symbol is a word (a name
// token), two words, or one symbol token of one or two characters; where no
// operator is the first of two words alone (not in), the second must follow.

// and and or: the right operand runs only when the left does not decide.
#define KEP_LOGICAL_OPERATORS(X) X(OR, "or", 1, left) X(AND, "and", 2, left)

// Comparisons, pair by pair along a chain (CmpOp).
#define KEP_COMPARISON_OPERATORS(X)                                                                 \
  X(EQ, "==", 3, chain) X(NE, "!=", 3, chain) X(LT, "<", 3, chain) X(LE, "<=", 3, chain)            \
  X(GT, ">", 3, chain) X(GE, ">=", 3, chain) X(IN, "in", 3, chain) X(NOT_IN, "not in", 3, chain)    \
  X(IS, "is", 3, chain) X(IS_NOT, "is not", 3, chain)

// Arithmetic (BinOp), with the routine of runtime.hpp that computes a op b.
#define KEP_ARITHMETIC_OPERATORS(X)                                                                 \
  X(ADD, "+", 4, left, op_add) X(SUB, "-", 4, left, op_sub) X(MUL, "*", 5, left, op_mul)            \
  X(DIV, "/", 5, left, op_div) X(FLOORDIV, "//", 5, left, op_floordiv) X(MOD, "%", 5, left, op_mod) \
  X(POW, "^", 6, right, op_pow)

enum OperatorOrder { ORDER_left, ORDER_right, ORDER_chain };

struct OperatorRow {
  const char* symbol;
  int level;
  OperatorOrder order;
};

// Every row, in the table's order.
inline const std::vector<OperatorRow>& operator_rows() {
#define KEP_OPERATOR_ROW(id, symbol, level, order, ...) {symbol, level, ORDER_##order},
  static const std::vector<OperatorRow> rows = {KEP_LOGICAL_OPERATORS(KEP_OPERATOR_ROW)
                                                    KEP_COMPARISON_OPERATORS(KEP_OPERATOR_ROW)
                                                        KEP_ARITHMETIC_OPERATORS(KEP_OPERATOR_ROW)};
#undef KEP_OPERATOR_ROW
  return rows;
}

// What the parser needs of an operator's first word, the token at which it
// finds the operator: operators of one first word share a level and order.
struct OperatorWord {
  int level;
  OperatorOrder order;
  std::string second;  // the second word of an operator of two (not in), or ""
  bool alone = false;  // whether the first word alone is an operator (is)
};

inline const OperatorWord* operator_word(const std::string& word) {
  static const std::unordered_map<std::string, OperatorWord> first_words = [] {
    std::unordered_map<std::string, OperatorWord> table;
    for (const OperatorRow& row : operator_rows()) {
      std::string symbol = row.symbol;
      size_t space = symbol.find(' ');
      OperatorWord& entry = table[symbol.substr(0, space)];
      entry.level = row.level;
      entry.order = row.order;
      if (space == std::string::npos)
        entry.alone = true;
      else
        entry.second = symbol.substr(space + 1);
    }
    return table;
  }();
  auto found = first_words.find(word);
  return found == first_words.end() ? nullptr : &found->second;
}

}  // namespace kep
