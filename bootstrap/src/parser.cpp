// The parser of kep0.
#include "parser.hpp"

#include "diagnostics.hpp"
#include "lexer.hpp"
#include "operators.hpp"
#include "stack.hpp"
#include "utf8.hpp"

namespace kep {

// The kind's value indexes the array, so the names must follow the enum's order; the static_assert
// fails to compile whenever the count of names stops matching E_DICTIONARY + 1.
const char* node_kind_name(NodeKind kind) {
  static const char* const names[] = {
      "function", "if",    "while",      "for",   "loop",    "class",   "safe",   "try",   "error",
      "print",    "return", "break",     "continue", "load", "ctype",   "delete", "assign", "expression",
      "literal",  "name",  "call",       "index", "slice",   "member",  "unary",  "real_array",
      "binary",   "compare", "tuple",    "list",  "dictionary"};
  static_assert(sizeof names / sizeof names[0] == E_DICTIONARY + 1, "one name per node kind");
  return names[kind];
}

namespace {

// Blocks, bracketed and embedded expressions, prefix operators, exponents
// and postfix forms nest at most this deep (the KEP front end has the same
// limit), so that no pass over the tree runs out of stack; chains of binary
// operators are flat and do not count.
constexpr int kMaxNesting = 1000;

// A recursive-descent parser over one token vector: pos indexes the current token, nesting counts
// how deep the current form sits, and path and shown are held by reference, so the strings the
// caller passes must outlive the parser.
struct Parser {
  std::vector<Token> tokens;
  size_t pos = 0;
  const std::string& path;
  const std::string& shown;  // text whose lines diagnostics show
  int nesting = 0;

  // The tokens are made at construction from the given line and per-character columns, which lets
  // a sub-parser of an embedded expression give its tokens the positions they have in the outer
  // source.
  Parser(const std::string& p, const std::string& source, const std::string& shown_text, int line,
         std::vector<int> columns)
      : tokens(tokenize_at(p, source, shown_text, line, std::move(columns))), path(p), shown(shown_text) {}

  // Stays in range as long as the token vector ends in a K_EOF token, since advance never steps
  // past one.
  const Token& peek() const { return tokens[pos]; }
  // At the first token this returns that token rather than reading before the vector.
  const Token& previous() const { return tokens[pos == 0 ? 0 : pos - 1]; }
  const Token& advance() {
    const Token& t = tokens[pos];
    if (t.kind != K_EOF) pos++;
    return t;
  }
  bool check_kind(TokKind k) const { return peek().kind == k; }
  // Data tokens carry literal text, so a String whose text is "end" or "if" never matches a
  // keyword or symbol in check_value.
  static bool is_data(const Token& t) { return t.kind == K_STRING || t.kind == K_NUMBER || t.kind == K_TUV; }
  bool check_value(const char* v) const { return !is_data(peek()) && peek().value == v; }
  bool accept_value(const char* v) {
    if (!check_value(v)) return false;
    advance();
    return true;
  }
  // Whether the current token is "=" or an augmented assignment.
  bool at_assignment() const {
    if (check_value("=")) return true;
    for (const char* symbol : kAssignmentSymbols)
      if (check_value(symbol)) return true;
    return false;
  }
  void skip_newlines() {
    while (check_kind(K_NEWLINE)) advance();
  }

  // Marked [[noreturn]]: every caller relies on parsing not continuing past a reported error. The
  // underline is at least one column wide, even for a zero-width token such as K_EOF.
  [[noreturn]] void report_at_token(const Token& t, const std::string& code, const std::string& message,
                                    const std::string& help) {
    int width = t.end_column - t.column;
    report_diagnostic(path, t.line, t.column, width > 1 ? width : 1, get_source_line(shown, t.line), code,
                      message, help);
  }
  const Token& expect_value(const char* v, const char* code, const std::string& message) {
    if (!check_value(v)) report_at_token(peek(), code, message, std::string("expected `") + v + "` here");
    return advance();
  }
  const Token& expect_kind(TokKind k, const char* code, const std::string& message) {
    if (!check_kind(k)) report_at_token(peek(), code, message, "check the token at this position");
    return advance();
  }

  // The node takes the token's line and column span; finish later widens end_column to the last
  // consumed token.
  Node* make_node(NodeKind kind, const Token& t) {
    Node* n = new Node();
    n->kind = kind;
    n->line = t.line;
    n->column = t.column;
    n->end_column = t.end_column;
    return n;
  }
  Node* make_node_at(NodeKind kind, const Node* at) {
    Node* n = new Node();
    n->kind = kind;
    n->line = at->line;
    n->column = at->column;
    n->end_column = at->end_column;
    return n;
  }
  Node* finish(Node* n) {
    n->end_column = previous().end_column;
    return n;
  }
  Node* make_string_literal_at(const Node* at, const std::string& text) {
    Node* n = make_node_at(E_LITERAL, at);
    n->literal = L_STRING;
    n->text = text;
    return n;
  }
  // The node spans from the left operand's start to the right operand's end, and the operator's
  // symbol is kept in name.
  static Node* make_binary(const std::string& op, Node* l, Node* r) {
    Node* n = new Node();
    n->kind = E_BINARY;
    n->line = l->line;
    n->column = l->column;
    n->end_column = r->end_column;
    n->name = op;
    n->left = l;
    n->right = r;
    return n;
  }

  // One level deeper; beyond the limit the current token is reported.
  void enter_nesting() {
    // Both the counted depth and the native stack are checked, so a form is rejected either past
    // kMaxNesting levels or when the stack is nearly used up.
    if (++nesting > kMaxNesting || stack_nearly_exhausted())
      report_at_token(peek(), "E1100", "expression nested too deeply", "split the expression");
  }
  // Scope guard: the level entered on construction is left on destruction, so every return path of
  // the guarded parse restores nesting.
  struct Depth {
    Parser& p;
    explicit Depth(Parser& parser) : p(parser) { p.enter_nesting(); }
    ~Depth() { p.nesting--; }
  };

  // ---- expressions

  Node* parse_expression() {
    // Each bracketed or embedded expression passes through here, so each costs one nesting level.
    Depth guard(*this);
    return parse_binary(1);
  }

  // The operator whose first word is the current token, or nullptr (a data
  // token never begins one).
  const OperatorWord* peek_operator() const { return is_data(peek()) ? nullptr : operator_word(peek().value); }

  // An expression of the operators of level lowest and tighter, climbing
  // the operator table's precedence: an operator's right operand binds
  // tighter than the operator itself (as tight for one that leans right),
  // so a chain of one level leans as the table says.
  Node* parse_binary(int lowest) {
    // Example: a - b - c: "-" leans left, so its right operand is parsed at level 5 and stops
    // before the second "-" (level 4), and the loop then builds ((a - b) - c). For 2 ^ 3 ^ 2 the
    // right operand is parsed at level 6 itself, which takes the second "^" and gives 2 ^ (3 ^ 2).
    Node* left = parse_unary();
    while (const OperatorWord* found = peek_operator()) {
      if (found->level < lowest) break;
      // parse_chain takes every chain operator that follows, so the loop resumes at the next
      // looser operator, such as "and".
      if (found->order == ORDER_chain) {
        left = parse_chain(left, found->level);
      } else if (found->order == ORDER_right) {
        std::string op = read_operator(*found);
        // Only a right-leaning chain recurses once per operator, so only it counts against the
        // nesting limit; a left-leaning chain stays flat in the loop.
        Depth guard(*this);
        left = make_binary(op, left, parse_binary(found->level));
      } else {
        std::string op = read_operator(*found);
        left = make_binary(op, left, parse_binary(found->level + 1));
      }
    }
    return left;
  }
  // The operator at the current token, of one word or two: the second word
  // is taken where the table has both forms (is, is not) and required where
  // the first word alone is none (not in).
  std::string read_operator(const OperatorWord& found) {
    // Example: for "is" (alone, second "not") a following "not" is taken to give "is not", else
    // plain "is"; for "not" (not alone) a following "in" is required, so an operand followed by
    // "not" and anything else fails with E1111.
    std::string word = advance().value;
    if (found.second.empty()) return word;
    if (!found.alone)
      expect_value(found.second.c_str(), "E1111", "expected " + found.second + " after " + word);
    else if (!accept_value(found.second.c_str()))
      return word;
    return word + " " + found.second;
  }
  // A chain such as a < b < c is one compare node of its first operand and
  // the operators of the level that follow.
  Node* parse_chain(Node* first, int level) {
    // Operands are parsed one level tighter than the chain, so a < b + c compares a with b + c.
    // The node keeps the operator words in strings and the operands in items, always one more
    // operand than operators.
    NodeList operands{first};
    std::vector<std::string> ops;
    while (const OperatorWord* found = peek_operator()) {
      if (found->order != ORDER_chain) break;
      ops.push_back(read_operator(*found));
      operands.push_back(parse_binary(level + 1));
    }
    Node* n = make_node_at(E_COMPARE, first);
    n->end_column = operands.back()->end_column;
    n->strings = std::move(ops);
    n->items = std::move(operands);
    return n;
  }
  Node* parse_unary() {
    // A reference into tokens, which is never changed after construction, so it stays valid as the
    // parser advances.
    const Token& t = peek();
    for (const char* op : kPrefixOperators) {
      if (accept_value(op)) {
        Node* n = make_node(E_UNARY, t);
        n->name = op;
        Depth guard(*this);
        // Recursing here lets prefix operators stack (- - x), each one nesting a level deeper.
        n->operand = parse_unary();
        return finish(n);
      }
    }
    // "!" must be followed directly by "[": the items are parsed one by one and no trailing comma
    // is taken, since after a comma an expression is required.
    if (accept_value("!")) {
      expect_value("[", "E1109", "expected List literal after !");
      Node* n = make_node(E_REAL_ARRAY, t);
      if (!accept_value("]")) {
        while (true) {
          n->items.push_back(parse_expression());
          if (accept_value("]")) break;
          expect_value(",", "E1110", "expected comma in RealArray literal");
        }
      }
      return finish(n);
    }
    return parse_primary();
  }

  // A literal containing ".", "e" or "E" is left without an integer value. Otherwise the digits
  // accumulate in unsigned 64-bit arithmetic, e.g. "42" gives 4 * 10 + 2 = 42, and the result is
  // stored as int64_t.
  static void integer_literal(Node* n) {
    if (n->text.find_first_of(".eE") != std::string::npos) return;
    uint64_t v = 0;
    for (char c : n->text) v = v * 10 + (uint64_t)(c - '0');
    n->has_int = true;
    n->int_value = (int64_t)v;
  }

  Node* parse_primary() {
    const Token& t = advance();
    Node* current = nullptr;
    // A stack node carries only the token's position; parse_interpolation copies its fields into
    // the nodes it makes. The 2 skips the prefix letter and the opening quote.
    if (t.kind == K_TUV) {
      Node pos;
      pos.line = t.line;
      pos.column = t.column;
      pos.end_column = t.end_column;
      current = parse_interpolation(t.value, &pos, 2);
    } else if (t.kind == K_STRING || t.kind == K_NUMBER) {
      current = make_node(E_LITERAL, t);
      current->literal = t.kind == K_STRING ? L_STRING : L_NUMBER;
      current->text = t.value;
      if (t.kind == K_NUMBER) integer_literal(current);
    } else if (t.value == "True" || t.value == "False" || t.value == "None") {
      current = make_node(E_LITERAL, t);
      current->literal = L_NAME;
      current->text = t.value;
    } else if (t.kind == K_NAME) {
      current = make_node(E_NAME, t);
      current->name = t.value;
      // input directly followed by a String token becomes a call whose single argument is a whole
      // expression, so input "a" + b passes "a" + b.
      if (t.value == "input" && check_kind(K_STRING)) {
        Node* call = make_node(E_CALL, t);
        call->target = current;
        call->items.push_back(parse_expression());
        current = finish(call);
      }
    } else if (t.kind == K_SYMBOL && t.value == "(") {
      // () is the empty Tuple and (e,) a one-element Tuple, while (e) returns e itself with e's
      // own position. A trailing comma is accepted inside a Tuple.
      if (accept_value(")")) {
        current = make_node(E_TUPLE, t);
      } else {
        Node* e = parse_expression();
        if (accept_value(",")) {
          Node* tuple = make_node(E_TUPLE, t);
          tuple->items.push_back(e);
          while (!check_value(")")) {
            tuple->items.push_back(parse_expression());
            if (!accept_value(",")) break;
          }
          expect_value(")", "E1102", "unclosed Tuple literal");
          current = tuple;
        } else {
          expect_value(")", "E1103", "unclosed parenthesized expression");
          current = e;
        }
      }
    } else if (t.kind == K_SYMBOL && t.value == "[") {
      // As in a call or RealArray, a trailing comma is not accepted: after a comma an expression
      // is required.
      current = make_node(E_LIST, t);
      if (!accept_value("]")) {
        while (true) {
          current->items.push_back(parse_expression());
          if (accept_value("]")) break;
          expect_value(",", "E1104", "expected comma in List literal");
        }
      }
    } else if (t.kind == K_SYMBOL && t.value == "{") {
      current = make_node(E_DICTIONARY, t);
      if (!accept_value("}")) {
        while (true) {
          Node* key = parse_expression();
          expect_value(":", "E1105", "expected colon in Dictionary literal");
          Node* value = parse_expression();
          current->entries.push_back({key, value});
          if (accept_value("}")) break;
          if (accept_value(",")) continue;
          // An entry may also end without a comma when the next token starts on a later line than
          // the entry's value ended.
          if (peek().line > previous().line) continue;
          expect_value(",", "E1106", "expected comma in Dictionary literal");
        }
      }
    } else {
      // Never returns, so current is never null when parse_postfix is reached.
      report_at_token(t, "E1100", "expected an expression", "use a literal, name, collection, or function call");
    }
    // Calls and indexes start at the primary's first token, so a(b)[c] spans from a.
    return parse_postfix(current, t);
  }

  // Each form nests the expression before it one level deeper.
  Node* parse_postfix(Node* current, const Token& t) {
    // Each call, index or member wraps the form before it, so each enters one nesting level; the
    // loop stays iterative, counts the levels it entered and releases them all at once when no
    // postfix form follows.
    int levels = 0;
    while (true) {
      if (accept_value("(")) {
        levels++;
        enter_nesting();
        Node* call = make_node(E_CALL, t);
        call->target = current;
        call->items = parse_call_arguments();
        current = finish(call);
      } else if (accept_value("[")) {
        levels++;
        enter_nesting();
        current = parse_index(current, t);
      } else if (accept_value(".")) {
        levels++;
        enter_nesting();
        const Token& name = expect_kind(K_NAME, "E1108", "expected member name after dot");
        // Unlike calls and indexes, a member node is positioned at the member name, not at the
        // start of its target.
        Node* member = make_node(E_MEMBER, name);
        member->target = current;
        member->name = name.value;
        current = member;
      } else {
        nesting -= levels;
        return current;
      }
    }
  }

  // The "(" has already been consumed; an empty list is accepted, a trailing comma is not.
  NodeList parse_call_arguments() {
    NodeList args;
    if (accept_value(")")) return args;
    while (true) {
      args.push_back(parse_expression());
      if (accept_value(")")) return args;
      expect_value(",", "E1101", "expected comma between arguments");
    }
  }

  // The "[" has already been consumed. The node starts as E_INDEX and becomes E_SLICE on any
  // colon, e.g. x[1:] has start 1 and no stop, and x[::2] has neither start nor stop and step 2.
  Node* parse_index(Node* container, const Token& t) {
    Node* n = make_node(E_INDEX, t);
    n->target = container;
    // A missing stop is recognised by the next token being "]" or ":", so x[:] and x[::3] leave
    // stop null.
    auto parse_stop = [&]() -> Node* {
      if (check_value("]") || check_value(":")) return nullptr;
      return parse_expression();
    };
    if (accept_value(":")) {
      n->kind = E_SLICE;
      n->stop = parse_stop();
    } else {
      Node* e = parse_expression();
      if (accept_value(":")) {
        n->kind = E_SLICE;
        n->start = e;
        n->stop = parse_stop();
      } else {
        n->index = e;
      }
    }
    // A second colon makes a step optional as well: x[a::] has a null step.
    if (n->kind == E_SLICE && accept_value(":")) n->step = check_value("]") ? nullptr : parse_expression();
    expect_value("]", "E1107", "unclosed index or slice");
    return finish(n);
  }

  // ---- interpolated strings

  // The source column of each character of a literal's decoded text: the
  // text starts text_column columns after the position, and an escape
  // sequence is two characters of the source for one of the text.
  std::vector<int> text_columns(const Node* position, int text_column, size_t count) {
    std::string line = get_source_line(shown, position->line);
    CharSpans source_chars = split_chars(line);
    // count is one more than the text's characters, so the column just past the last character is
    // known too.
    std::vector<int> columns;
    int column = position->column + text_column;
    while (columns.size() < count) {
      columns.push_back(column);
      size_t k = (size_t)column - 1;
      bool escape = k < source_chars.size() && source_chars[k].second == 1 && line[source_chars[k].first] == '\\';
      column += escape ? 2 : 1;
    }
    return columns;
  }

  // Lowers a Tuv String's text to literal, String(...) call and "+" nodes. The
  // nodes of an embedded expression are positioned in the outer source, whose
  // text starts text_column columns after the position (past the quote, and
  // the prefix letter of a Tuv String).
  Node* parse_interpolation(const std::string& text, const Node* position, int text_column) {
    // at yields a byte only for one-byte characters and 0 otherwise, so no multi-byte character is
    // ever taken for a brace or quote. Example: the text a{x}b becomes "a" + String(x) + "b".
    CharSpans cs = split_chars(text);
    auto at = [&](size_t k) -> char { return k < cs.size() && cs[k].second == 1 ? text[cs[k].first] : 0; };
    std::vector<int> columns = text_columns(position, text_column, cs.size() + 1);
    auto fail = [&](const char* code, const char* message, const char* help) {
      int width = position->end_column - position->column;
      report_diagnostic(path, position->line, position->column, width > 1 ? width : 1,
                        get_source_line(shown, position->line), code, message, help);
    };
    NodeList parts;
    std::string pending;
    size_t i = 0;
    while (i < cs.size()) {
      char c = at(i);
      if (c == '{' && at(i + 1) == '{') {
        pending += "{";
        i += 2;
      } else if (c == '}' && at(i + 1) == '}') {
        pending += "}";
        i += 2;
      } else if (c == '{') {
        if (!pending.empty()) {
          parts.push_back(make_string_literal_at(position, pending));
          pending.clear();
        }
        // The scan for the closing brace counts nested braces (such as a Dictionary literal) and
        // skips any inside quoted text, so {d["}"]} ends at its last brace.
        int depth = 1;
        char quote = 0;
        size_t k = i + 1;
        for (; k < cs.size(); k++) {
          char d = at(k);
          if (quote) {
            if (d == quote) quote = 0;
          } else if (d == '"' || d == '\'') {
            quote = d;
          } else if (d == '{') {
            depth++;
          } else if (d == '}') {
            if (--depth == 0) break;
          }
        }
        if (depth > 0) fail("E1112", "unclosed Tuv String interpolation", "add a closing brace or use {{ for a literal opening brace");
        size_t from = cs[i].first + 1, to = cs[k].first;
        std::string inner = text.substr(from, to - from);
        if (inner.find_first_not_of(" \t\r\n") == std::string::npos)
          fail("E1113", "empty Tuv String interpolation", "put an expression between the braces");
        // The sub-parser sees only the inner text but gets the outer shown text, line and the
        // columns of the inner characters plus the closing brace, so its diagnostics point into
        // the outer source. It starts at the current nesting, so the limit counts across
        // embedding.
        Parser sub(path, inner, shown, position->line,
                   std::vector<int>(columns.begin() + (long)i + 1, columns.begin() + (long)k + 1));
        sub.nesting = nesting;
        Node* expr = sub.parse_expression();
        // Anything left after one expression, such as a second expression, is reported.
        if (!sub.check_kind(K_EOF))
          sub.report_at_token(sub.peek(), "E1114", "unexpected token in Tuv String interpolation",
                              "use one expression between the braces");
        // Each embedded value is wrapped in a String(...) call positioned at the literal, so every
        // part is text before the parts are joined with "+".
        Node* call = make_node_at(E_CALL, position);
        Node* callee = make_node_at(E_NAME, position);
        callee->name = "String";
        call->target = callee;
        call->items.push_back(expr);
        parts.push_back(call);
        i = k + 1;
      } else if (c == '}') {
        fail("E1115", "unexpected closing brace in Tuv String", "use }} for a literal closing brace");
      } else {
        pending += text.substr(cs[i].first, cs[i].second);
        i++;
      }
    }
    // Trailing text is flushed, and an empty text yields a single empty String literal, so
    // parts[0] below always exists.
    if (!pending.empty() || parts.empty()) parts.push_back(make_string_literal_at(position, pending));
    // The flag keeps parse_print from interpolating again: a Tuv String {{x}} yields the single
    // literal "{x}", which printl must not read as an interpolation.
    for (Node* part : parts) part->lowered = true;
    // Joining neighbours pairwise builds a balanced tree of depth about log2 of the part count,
    // keeping the left-to-right order. Example with five parts: (p0+p1), (p2+p3), p4, then
    // ((p0+p1)+(p2+p3)), p4, then one node.
    while (parts.size() > 1) {
      NodeList joined;
      for (size_t k = 0; k + 1 < parts.size(); k += 2) {
        Node* b = make_binary("+", parts[k], parts[k + 1]);
        b->line = position->line;
        b->column = position->column;
        b->end_column = position->end_column;
        joined.push_back(b);
      }
      if (parts.size() % 2 == 1) joined.push_back(parts.back());
      parts = std::move(joined);
    }
    return parts[0];
  }

  // ---- statements

  void expect_statement_end() {
    // A statement ends at one or more newlines, all consumed so the next statement starts at a
    // real token, or at the end of input.
    if (check_kind(K_NEWLINE)) {
      skip_newlines();
    } else if (!check_kind(K_EOF)) {
      report_at_token(peek(), "E1201", "unexpected token after statement", "start a new statement on the next line");
    }
  }
  // The colon after a block header is optional; the body must start on a later line.
  void expect_block_header_end() {
    accept_value(":");
    if (!check_kind(K_NEWLINE) && !check_kind(K_EOF))
      report_at_token(peek(), "E1202", "expected end of block header", "move the block body to the next line");
    skip_newlines();
  }
  // Terminators are recognised only as K_NAME tokens and are left for the caller to consume. An
  // empty list reads to the end of input. Each block costs one nesting level.
  NodeList parse_block(std::initializer_list<const char*> terminators) {
    Depth guard(*this);
    NodeList statements;
    skip_newlines();
    while (true) {
      if (check_kind(K_EOF)) return statements;
      if (check_kind(K_NAME))
        for (const char* t : terminators)
          if (peek().value == t) return statements;
      statements.push_back(parse_statement());
      skip_newlines();
    }
  }

  // Keywords are matched through check_value, so data tokens never start one. t refers to the
  // statement's first token and positions the nodes made below.
  Node* parse_statement() {
    const Token& t = peek();
    if (accept_value("function")) return parse_function(t);
    if (accept_value("if")) return parse_if(t);
    if (accept_value("while")) return parse_loop(t, S_WHILE);
    if (accept_value("for")) return parse_loop(t, S_FOR);
    if (accept_value("loop")) return parse_loop(t, S_LOOP);
    if (accept_value("class")) return parse_class(t);
    if (accept_value("safe")) return parse_safe_or_try(t, true);
    if (accept_value("try")) return parse_safe_or_try(t, false);
    if (accept_value("Error")) return parse_error_statement(t);
    if (check_value("print") || check_value("printl")) return parse_print(advance());
    if (accept_value("return")) {
      Node* n = make_node(S_RETURN, t);
      if (!check_kind(K_NEWLINE) && !check_kind(K_EOF)) n->expression = parse_expression();
      expect_statement_end();
      return finish(n);
    }
    if (check_value("break") || check_value("continue")) {
      // t is still the current token here, so its value decides break or continue before advance
      // consumes it.
      Node* n = make_node(t.value == "break" ? S_BREAK : S_CONTINUE, advance());
      expect_statement_end();
      return n;
    }
    if (accept_value("load")) return parse_load(t);
    if (accept_value("from")) return parse_from(t);
    if (accept_value("ctype")) {
      const Token& v = expect_kind(K_NAME, "E1222", "expected Public or Private");
      if (v.value != "Public" && v.value != "Private")
        report_at_token(v, "E1223", "invalid class visibility", "use ctype Public or ctype Private");
      Node* n = make_node(S_CTYPE, t);
      n->name = v.value;
      expect_statement_end();
      return n;
    }
    if (accept_value("del")) {
      Node* n = make_node(S_DELETE, t);
      expect_value("(", "E1224", "expected parenthesized del target");
      n->target = parse_expression();
      expect_value(")", "E1225", "unclosed del target");
      expect_statement_end();
      return n;
    }
    // A terminator reaching this point has no open block that could end there, so it is reported
    // instead of being parsed as a name.
    if (check_value("end") || check_value("elif") || check_value("else"))
      report_at_token(t, "E1226", "unexpected block terminator", "remove it or add its opening block");
    accept_value("call");  // `call EXPRESSION` is an expression statement like any other
    Node* e = parse_expression();
    // The target is parsed as any expression; the symbol ("=" or an augmented one) is stored in
    // name, and the target's form is not checked here.
    if (at_assignment()) {
      std::string op = advance().value;
      Node* n = make_node(S_ASSIGN, t);
      n->target = e;
      n->name = op;
      n->value = parse_expression();
      expect_statement_end();
      return finish(n);
    }
    Node* n = make_node(S_EXPRESSION, t);
    n->expression = e;
    expect_statement_end();
    return finish(n);
  }

  // Parameter names are kept in strings; no trailing comma is accepted after the last one.
  Node* parse_function(const Token& t) {
    Node* n = make_node(S_FUNCTION, t);
    n->name = expect_kind(K_NAME, "E1203", "expected function name").value;
    expect_value("(", "E1204", "expected parameter list");
    if (!accept_value(")")) {
      while (true) {
        n->strings.push_back(expect_kind(K_NAME, "E1205", "expected parameter name").value);
        if (accept_value(")")) break;
        expect_value(",", "E1206", "expected comma between parameters");
      }
    }
    expect_block_header_end();
    n->body = parse_block({"end"});
    expect_value("end", "E1207", "function block has no end");
    expect_statement_end();
    return finish(n);
  }

  // One branch per if or elif condition, then an optional else block; a single end closes them
  // all.
  Node* parse_if(const Token& t) {
    Node* n = make_node(S_IF, t);
    do {
      Node* condition = parse_expression();
      expect_block_header_end();
      n->branches.push_back({condition, parse_block({"elif", "else", "end"})});
    } while (accept_value("elif"));
    if (accept_value("else")) {
      expect_block_header_end();
      n->otherwise = parse_block({"end"});
    }
    expect_value("end", "E1208", "if block has no end");
    expect_statement_end();
    return finish(n);
  }

  // while keeps a condition, for a loop variable name and an iterable, loop neither; the
  // missing-end message names the keyword that opened the block.
  Node* parse_loop(const Token& t, NodeKind kind) {
    Node* n = make_node(kind, t);
    if (kind == S_WHILE) {
      n->condition = parse_expression();
    } else if (kind == S_FOR) {
      n->name = expect_kind(K_NAME, "E1209", "expected loop variable").value;
      expect_value("in", "E1210", "expected in after loop variable");
      n->expression = parse_expression();
    }
    expect_block_header_end();
    n->body = parse_block({"end"});
    expect_value("end", "E1211", t.value + " block has no end");
    expect_statement_end();
    return finish(n);
  }

  Node* parse_class(const Token& t) {
    Node* n = make_node(S_CLASS, t);
    n->name = expect_kind(K_NAME, "E1212", "expected class name").value;
    if (accept_value("(")) {
      n->condition = parse_expression();
      expect_value(")", "E1213", "unclosed class condition");
    }
    expect_block_header_end();
    n->body = parse_block({"end"});
    expect_value("end", "E1214", "class block has no end");
    expect_statement_end();
    return finish(n);
  }

  // safe has one body; try may add an else block. Both share one missing-end error code.
  Node* parse_safe_or_try(const Token& t, bool is_safe) {
    Node* n = make_node(is_safe ? S_SAFE : S_TRY, t);
    expect_block_header_end();
    if (is_safe) {
      n->body = parse_block({"end"});
    } else {
      n->body = parse_block({"else", "end"});
      if (accept_value("else")) {
        expect_block_header_end();
        n->otherwise = parse_block({"end"});
      }
    }
    expect_value("end", "E1227", "error-handling block has no end");
    expect_statement_end();
    return finish(n);
  }

  // The kind must be a name token; the message may be any expression.
  Node* parse_error_statement(const Token& t) {
    Node* n = make_node(S_ERROR, t);
    expect_value("(", "E1228", "expected Error(kind: message)");
    n->name = expect_kind(K_NAME, "E1229", "expected error kind").value;
    expect_value(":", "E1230", "expected colon after error kind");
    n->message = parse_expression();
    expect_value(")", "E1231", "unclosed Error statement");
    expect_statement_end();
    return finish(n);
  }

  Node* parse_print(const Token& t) {
    Node* n = make_node(S_PRINT, t);
    // print with nothing after it has no items; otherwise items are read while commas follow.
    if (!check_kind(K_NEWLINE) && !check_kind(K_EOF)) {
      do {
        n->items.push_back(parse_expression());
      } while (accept_value(","));
    }
    // Only a plain String literal is lowered here: a Tuv String is lowered once, by the expression parser.
    if (t.value == "printl" && n->items.size() == 1 && n->items[0]->kind == E_LITERAL &&
        n->items[0]->literal == L_STRING && !n->items[0]->lowered) {
      Node* literal = n->items[0];
      // A plain String that is the only argument of printl is interpolated, starting one column
      // past its opening quote.
      n->items[0] = parse_interpolation(literal->text, literal, 1);
    }
    expect_statement_end();
    return finish(n);
  }

  // Dotted names are joined back together, e.g. a.b.c.
  std::string parse_module_name(const char* first_code, const char* next_code) {
    std::string module = expect_kind(K_NAME, first_code, "expected module name").value;
    while (accept_value(".")) module += "." + expect_kind(K_NAME, next_code, "expected module path component").value;
    return module;
  }

  Node* parse_load(const Token& t) {
    Node* n = make_node(S_LOAD, t);
    n->text = parse_module_name("E1215", "E1216");
    size_t dot = n->text.rfind('.');
    // Without as, the alias is the last dotted component: load a.b.c binds c.
    n->alias = dot == std::string::npos ? n->text : n->text.substr(dot + 1);
    if (accept_value("as")) n->alias = expect_kind(K_NAME, "E1232", "expected module alias").value;
    expect_statement_end();
    return n;
  }

  Node* parse_from(const Token& t) {
    // from ... load ... also yields an S_LOAD node, with has_symbol set and the alias defaulting
    // to the imported symbol.
    Node* n = make_node(S_LOAD, t);
    n->text = parse_module_name("E1217", "E1218");
    expect_value("load", "E1219", "expected load in selective import");
    n->symbol = expect_kind(K_NAME, "E1220", "expected imported symbol").value;
    n->has_symbol = true;
    n->alias = n->symbol;
    if (accept_value("as")) n->alias = expect_kind(K_NAME, "E1221", "expected import alias").value;
    expect_statement_end();
    return n;
  }
};

}  // namespace

NodeList parse_program(const std::string& path, const std::string& source) {
  Parser parser(path, source, source, 1, {1});
  return parser.parse_block({});
}

}  // namespace kep
