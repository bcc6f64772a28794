// The resolver of kep0.
#include "resolve.hpp"

#include <unordered_map>
#include <unordered_set>

#include "diagnostics.hpp"
#include "lexer.hpp"
#include "linker.hpp"
#include "nodes.hpp"

namespace kep {

namespace {

// Every declared function and method by its linked name.
std::unordered_map<std::string, FuncDef*> g_functions;

using Slots = std::unordered_map<std::string, int>;

// Holds the state of one resolution pass: the tables that declare() fills, and the current scope
// that resolve_function and the loop and handler statements save, change and restore around nested
// code.
struct Resolver {
  // Slots of the program frame: every top-level assigned name, class name and for-loop variable,
  // numbered densely from 0 in first-seen order.
  Slots globals;
  // Classes declared at the top level, by bare name; a call to one of these names builds an
  // instance.
  std::unordered_map<std::string, ClassInfo*> classes;
  std::unordered_set<std::string> class_methods;  // the names of every class's methods
  // Each top-level function and each method of a top-level class, in declaration order;
  // resolve_program resolves their bodies in this order.
  std::vector<FuncDef*> declared;  // in program order
  // The path used for any node that carries no path of its own.
  std::string main_path;

  // per scope
  Slots* locals = nullptr;  // nullptr at the top level
  // How many safe or try bodies enclose the current statement; only the body counts, not the
  // otherwise block.
  int handlers = 0;
  // True while resolving a while, loop or for body, so break and continue are accepted there.
  bool in_loop = false;

  // Never returns, so callers use it where a value or statement would be returned; an unreadable
  // source file only leaves the quoted line empty.
  [[noreturn]] void compile_error(const Node* at, const std::string& message, const std::string& help) {
    // Nodes from the main file may carry no path, so main_path stands in for them.
    std::string path = at->path ? *at->path : main_path;
    std::string source;
    try {
      source = read_source_file(path);
    } catch (KepError&) {
    }
    // Underlines the node's own columns, at least one wide, so a zero-width or reversed node still
    // gets a caret.
    int width = at->end_column - at->column;
    report_diagnostic(path, at->line, at->column, width > 1 ? width : 1, get_source_line(source, at->line), "E2001",
                      message, help);
  }

  static std::string position(const Node* n, const std::string& fallback) {
    return (n->path ? *n->path : fallback) + ":" + std::to_string(n->line);
  }

  // Where an index error names its place: nowhere in the library, whose
  // indexing fails as a built-in does, as in compiled code.
  static std::string index_position(const Node* n, const std::string& fallback) {
    static const std::string library = "dynamic_stdlib.kep";
    const std::string& path = n->path ? *n->path : fallback;
    // The "/" prefix keeps "lib/dynamic_stdlib.kep" a match while "mydynamic_stdlib.kep" is not
    // one.
    bool in_library = path == library || (path.size() > library.size() && path.ends_with("/" + library));
    return in_library ? "" : position(n, fallback);
  }

  // ---- declarations

  // Statements after one that always leaves the block never run: they are
  // neither compiled nor given slots.
  static bool ends_block(const Node* s) {
    // Returns and breaks, continues and error statements always transfer control away, so block()
    // and collect_locals stop at them.
    return s->kind == S_RETURN || s->kind == S_BREAK || s->kind == S_CONTINUE || s->kind == S_ERROR;
  }

  // Gives each assigned name a slot, descending into if, while, loop, safe, try and for bodies
  // because those blocks share the enclosing frame; function and class bodies are not entered.
  // Example: "x = 1; if c: y = 2; x = 3" gives x→0, y→1.
  void collect_locals(const NodeList& statements, Slots& slots) {
    auto enter = [&](const std::string& name) {
      if (!slots.count(name)) {
        // The size is read before operator[] inserts the key, so the first name gets 0, the second
        // 1, and so on.
        int next = (int)slots.size();
        slots[name] = next;
      }
    };
    for (Node* s : statements) {
      switch (s->kind) {
        case S_CLASS: enter(s->name); break;
        case S_ASSIGN:
          // Only a plain name gets a slot; index and member targets store into an existing object.
          if (s->target->kind == E_NAME) enter(s->target->name);
          break;
        case S_IF:
          for (auto& b : s->branches) collect_locals(b.second, slots);
          collect_locals(s->otherwise, slots);
          break;
        case S_WHILE:
        case S_LOOP: collect_locals(s->body, slots); break;
        case S_SAFE:
        case S_TRY:
          collect_locals(s->body, slots);
          collect_locals(s->otherwise, slots);
          break;
        case S_FOR:
          // The loop variable is entered before the body, so it gets a lower slot than any name
          // first assigned inside the loop.
          enter(s->name);
          collect_locals(s->body, slots);
          break;
        default: break;
      }
      if (ends_block(s)) break;
    }
  }

  void declare_function(Node* f, const std::string& name, ClassInfo* cls) {
    // Functions and methods share g_functions, so this also catches a method declared twice in one
    // class.
    if (g_functions.count(name))
      compile_error(f, (cls ? "duplicate method: " : "duplicate function: ") + f->name, "rename one declaration");
    // Two parameters of one name would share a slot.
    for (size_t i = 0; i < f->strings.size(); i++)
      for (size_t j = 0; j < i; j++)
        if (f->strings[i] == f->strings[j])
          compile_error(f, "duplicate parameter: " + f->strings[i], "rename one parameter");
    // The FuncDef is shared through g_functions and declared; call sites hold it directly in
    // CallFuncE and in function constants.
    FuncDef* def = new FuncDef();
    def->name = name;
    def->node = f;
    def->parameters = (int)f->strings.size();
    // A method counts as taking self only when its first parameter is literally named self.
    def->takes_self = !f->strings.empty() && f->strings[0] == "self";
    g_functions[name] = def;
    declared.push_back(def);
  }

  // Only top-level statements are scanned, so a class or function nested inside a block is never
  // declared here.
  void declare(const NodeList& program) {
    for (Node* s : program) {
      // A class and a function share one namespace of top-level names.
      if (s->kind == S_FUNCTION) {
        // A function after a class of the same name is refused; a function after a function is
        // caught by declare_function.
        if (classes.count(s->name)) compile_error(s, "duplicate class: " + s->name, "rename one declaration");
        declare_function(s, s->name, nullptr);
      } else if (s->kind == S_CLASS) {
        if (classes.count(s->name) || g_functions.count(s->name))
          compile_error(s, "duplicate class: " + s->name, "rename one declaration");
        ClassInfo* cls = new ClassInfo{s->name};
        classes[s->name] = cls;
        for (Node* member : s->body)
          if (member->kind == S_FUNCTION) {
            // A method's linked name is "Class__method", e.g. init of Point becomes Point__init,
            // which is the name call() looks up for an initializer.
            declare_function(member, s->name + "__" + member->name, cls);
            // Bare method names, with no class, are kept so that any call through a member can
            // tell whether some class defines that name.
            class_methods.insert(member->name);
          }
      }
    }
    // Run after all declarations so that class names get their global slots; a top-level function
    // name gets a slot only if it is also assigned.
    collect_locals(program, globals);
  }

  void resolve_function(FuncDef* f) {
    Slots slots;
    // Parameters take slots 0 to n-1, so arguments land in the first slots of the frame, before
    // any local.
    for (const std::string& p : f->node->strings) {
      int next = (int)slots.size();
      slots[p] = next;  // a repeated parameter takes the later position
    }
    collect_locals(f->node->body, slots);
    Slots* saved = locals;
    // The enclosing state is saved and restored, so a function body never inherits the caller's
    // loop or handler context, and break inside a function needs its own loop.
    int saved_handlers = handlers;
    bool saved_loop = in_loop;
    locals = &slots;
    handlers = 0;
    in_loop = false;
    f->body = block(f->node->body);
    // The frame size is never below the parameter count.
    f->slots = (int)slots.size() > f->parameters ? (int)slots.size() : f->parameters;
    locals = saved;
    handlers = saved_handlers;
    in_loop = saved_loop;
  }

  // True only at the top level outside every safe or try body; check and error nodes record it.
  bool ends_program() const { return !locals && handlers == 0; }

  // A variable's place: a slot of the current frame (top-level names live in
  // the frame of the program itself) or, inside a function, a global slot.
  bool find_variable(const std::string& name, bool& global, int& slot) {
    Slots& scope = locals ? *locals : globals;
    auto found = scope.find(name);
    if (found != scope.end()) {
      global = false;
      slot = found->second;
      return true;
    }
    if (locals) {
      found = globals.find(name);
      if (found != globals.end()) {
        global = true;
        slot = found->second;
        return true;
      }
    }
    return false;
  }

  Expr* variable(bool global, int slot) {
    if (global) {
      GlobalE* g = new GlobalE();
      g->slot = slot;
      return g;
    }
    LocalE* l = new LocalE();
    l->slot = slot;
    return l;
  }

  // ---- expressions

  std::vector<Expr*> expressions(const NodeList& nodes) {
    std::vector<Expr*> out;
    for (Node* n : nodes) out.push_back(expression(n));
    return out;
  }

  // Lowers one syntax node to an executable Expr, resolving each name to a slot, function constant
  // or class at this point.
  Expr* expression(Node* n) {
    switch (n->kind) {
      case E_LITERAL: return literal(n);
      case E_NAME: {
        bool global;
        int slot;
        // A variable is found before a function, so an assigned name shadows a function of the
        // same name.
        if (find_variable(n->name, global, slot)) return variable(global, slot);
        // A function named without a call becomes a constant Function value.
        if (FuncDef* f = find_function(n->name)) {
          ConstE* c = new ConstE();
          c->v = Value::function(f);
          return c;
        }
        compile_error(n, "unknown native variable: " + n->name, "assign the variable before reading it");
      }
      case E_LIST:
      case E_TUPLE: {
        SeqE* e = new SeqE();
        e->tag = n->kind == E_LIST ? T_LIST : T_TUPLE;
        e->items = expressions(n->items);
        return e;
      }
      case E_REAL_ARRAY: {
        RealArrayE* e = new RealArrayE();
        e->list = new SeqE();
        e->list->tag = T_LIST;
        e->list->items = expressions(n->items);
        return e;
      }
      case E_DICTIONARY: {
        DictE* e = new DictE();
        for (auto& entry : n->entries) e->entries.push_back({expression(entry.first), expression(entry.second)});
        return e;
      }
      case E_MEMBER: {
        // A name that is no variable or function has no static kind: the
        // member read is refused as kepc refuses it, at the member.
        bool global;
        int slot;
        // Only a bare unknown name is refused here; any other target, such as a call or index, is
        // resolved and checked later.
        if (n->target->kind == E_NAME && !find_variable(n->target->name, global, slot) && !find_function(n->target->name))
          compile_error(n, "member value requires a class or instance", "access a declared class field");
        MemberE* e = new MemberE();
        e->target = expression(n->target);
        e->name = n->name;
        // The key is the shared String from text_constant, so each read of one field name uses the
        // same object.
        e->key = text_constant(n->name);
        return e;
      }
      case E_INDEX: {
        IndexE* e = new IndexE();
        e->target = expression(n->target);
        e->index = expression(n->index);
        // Library nodes get an empty place; others get "path:line".
        e->at = index_position(n, main_path);
        return e;
      }
      case E_SLICE: {
        SliceE* e = new SliceE();
        e->target = expression(n->target);
        if (n->start) e->start = expression(n->start);
        if (n->stop) e->stop = expression(n->stop);
        if (n->step) e->step = expression(n->step);
        return e;
      }
      case E_UNARY: {
        Expr* operand = expression(n->operand);
        if (n->name == "not") {
          NotE* e = new NotE();
          e->operand = operand;
          return e;
        }
        if (n->name == "-") {
          NegE* e = new NegE();
          e->operand = operand;
          return e;
        }
        // Every unary operator other than "not" and "-" is treated as unary plus.
        PlusE* e = new PlusE();
        e->operand = operand;
        return e;
      }
      case E_BINARY: return binary(n, expression(n->left), expression(n->right));
      case E_COMPARE: {
        CompareE* e = new CompareE();
#define KEP_COMPARE_ENTRY(id, symbol, ...) {symbol, C_##id},
        // Built once from the operator list macro; ops.at throws std::out_of_range for a symbol
        // missing from the table.
        static const std::unordered_map<std::string, CmpOp> ops = {KEP_COMPARISON_OPERATORS(KEP_COMPARE_ENTRY)};
#undef KEP_COMPARE_ENTRY
        // A chain like "a < b <= c" gives ops [<, <=] and operands [a, b, c], one more operand
        // than operators.
        for (const std::string& op : n->strings) e->ops.push_back(ops.at(op));
        e->operands = expressions(n->items);
        return e;
      }
      case E_CALL: return call(n);
      default:
        compile_error(n, std::string("expression kind ") + node_kind_name(n->kind) + " is not in the native scalar slice",
                      "this construct will be enabled with the dynamic runtime");
    }
  }

  // One String object per distinct literal text, so that Dictionary keys
  // written as literals usually match by identity.
  Value text_constant(const std::string& text) {
    // Static, so the interned strings outlive each Resolver and are shared by every later pass.
    static std::unordered_map<std::string, Value> texts;
    Value& v = texts[text];
    // An entry whose tag is still T_NONE is filled once; later lookups of the same text return
    // that same stored Value.
    if (v.tag == T_NONE) v = make_str(text);
    return v;
  }

  Expr* literal(Node* n) {
    ConstE* c = new ConstE();
    if (n->literal == L_STRING) {
      c->v = text_constant(n->text);
    } else if (n->literal == L_NUMBER) {
      // Integers come from the lexer's parsed value; any other number text is parsed with strtod.
      if (n->has_int)
        c->v = Value::integer(n->int_value);
      else
        c->v = Value::real(strtod(n->text.c_str(), nullptr));
    } else if (n->text == "True" || n->text == "False") {
      c->v = Value::boolean(n->text == "True");
    }
    return c;
  }

  Expr* binary(Node* n, Expr* left, Expr* right) {
    // "and" and "or" get their own node kinds rather than a BinOp, and carry no source position.
    if (n->name == "and") {
      AndE* e = new AndE();
      e->left = left;
      e->right = right;
      return e;
    }
    if (n->name == "or") {
      OrE* e = new OrE();
      e->left = left;
      e->right = right;
      return e;
    }
#define KEP_BINARY_ENTRY(id, symbol, ...) {symbol, OP_##id},
    static const std::unordered_map<std::string, BinOp> ops = {KEP_ARITHMETIC_OPERATORS(KEP_BINARY_ENTRY)};
#undef KEP_BINARY_ENTRY
    BinE* e = new BinE();
    e->op = ops.at(n->name);
    e->left = left;
    e->right = right;
    // Arithmetic nodes record "path:line" for their runtime errors.
    e->at = position(n, main_path);
    return e;
  }

  // Resolution order for a named call: built-in, then class, then declared function, then a
  // variable holding a Function. Member calls are handled first.
  Expr* call(Node* n) {
    Node* target = n->target;
    if (target->kind == E_MEMBER) {
      MethodE* e = new MethodE();
      e->receiver = expression(target->target);
      e->name = target->name;
      e->args = expressions(n->items);
      e->library = find_library_method(e->name);
      bool of_class = class_methods.count(e->name) != 0;
      // For a name some class defines, arguments come first unless a library method has the same
      // name; otherwise they come first only when the library method says so. Example: a name in
      // both class_methods and the library gives false.
      e->arguments_first = of_class ? !e->library : e->library && evaluates_last_first(e->library);
      return e;
    }
    if (target->kind != E_NAME)
      compile_error(n, std::string("only direct Function calls are supported; unresolved target kind ") +
                           node_kind_name(target->kind) + " member ?",
                    "call a declared function by name");
    const std::string& name = target->name;
    int m = (int)n->items.size();
    // Built-ins win over classes, functions and variables of the same name.
    int id = find_builtin(name);
    if (id >= 0) return builtin(n, id, m);
    auto cls = classes.find(name);
    if (cls != classes.end()) {
      CallClassE* e = new CallClassE();
      e->cls = cls->second;
      e->init = find_function(name + "__init");
      if (e->init) {
        // The initializer counts self, so init(self, x, y) has 3 parameters and Point(1, 2) with m
        // = 2 passes.
        if (m + 1 != e->init->parameters)
          compile_error(n, "initializer argument count mismatch",
                        "pass exactly " + std::to_string(e->init->parameters - 1) + " arguments");
        e->args = expressions(n->items);
      } else if (m > 0) {
        // Without an initializer nothing would receive the arguments.
        compile_error(n, "initializer argument count mismatch", "pass exactly 0 arguments");
      }
      return e;
    }
    if (FuncDef* f = find_function(name)) {
      if (m != f->parameters)
        compile_error(n, "function argument count mismatch for " + name,
                      "pass exactly " + std::to_string(f->parameters) + " arguments");
      CallFuncE* e = new CallFuncE();
      e->f = f;
      e->args = expressions(n->items);
      return e;
    }
    bool global;
    int slot;
    if (find_variable(name, global, slot)) {
      CallVarE* e = new CallVarE();
      e->variable = variable(global, slot);
      e->name = name;
      e->args = expressions(n->items);
      return e;
    }
    compile_error(n, "unknown native function: " + name,
                  "declare the function or assign a Function value before calling it");
  }

  // Checks the argument count against builtin_arity's bounds lo and hi, where a negative hi means
  // no fixed maximum, plus extra rules for a few names.
  Expr* builtin(Node* n, int id, int m) {
    const std::string& name = n->target->name;
    int lo, hi;
    builtin_arity(id, lo, hi);
    // Only fixed-arity built-ins are checked here; the rules below cover the ones with a range.
    if (lo == hi && m != lo)
      compile_error(n, "builtin " + name + " expects " + std::to_string(lo) + " argument(s), got " + std::to_string(m),
                    "pass exactly " + std::to_string(lo) + " argument(s)");
    if ((name == "IntArray" || name == "FloatArray" || name == "ByteArray") && m >= 2)
      compile_error(n, "builtin " + name + " expects zero or one argument",
                    "pass no argument for a new array or an existing array as a checked cast");
    if ((name == "min" || name == "max") && (m < 1 || m > 2))
      compile_error(n, "builtin " + name + " expects 1 iterable or 2 values", "pass min(iterable) or min(a, b)");
    if (hi < 0 && m < lo)
      compile_error(n, "builtin " + name + " expects at least " + std::to_string(lo) + " argument(s), got " + std::to_string(m),
                    "pass " + std::to_string(lo) + " argument(s)");
    if (name == "check") {
      CheckE* e = new CheckE();
      e->condition = expression(n->items[0]);
      e->message = expression(n->items[1]);
      e->ends_program = ends_program();
      return e;
    }
    BuiltinE* e = new BuiltinE();
    e->id = id;
    // Example: lo = 1, hi = -1 and three arguments compile only the first one; the rest are never
    // resolved or evaluated.
    int used = hi < 0 ? lo : m;  // an unchecked built-in reads only the arguments it uses
    for (int k = 0; k < used; k++) e->args.push_back(expression(n->items[k]));
    return e;
  }

  // ---- statements

  Block block(const NodeList& statements) {
    // Statements after one that ends the block are dropped, and function definitions, which give
    // nullptr, are left out.
    Block out;
    for (Node* s : statements) {
      if (Stmt* st = statement(s)) out.push_back(st);
      if (ends_block(s)) break;
    }
    return out;
  }

  Block loop_body(const NodeList& statements) {
    // The previous flag is restored, so a break after the loop, still in the same block, is
    // refused again.
    bool saved = in_loop;
    in_loop = true;
    Block b = block(statements);
    in_loop = saved;
    return b;
  }

  Stmt* statement(Node* s) {
    switch (s->kind) {
      case S_ASSIGN: return assignment(s);
      case S_PRINT: {
        PrintS* p = new PrintS();
        for (Node* item : s->items) {
          // String and name literals are printed as their raw text with no expression to evaluate.
          if (item->kind == E_LITERAL && (item->literal == L_STRING || item->literal == L_NAME))
            p->parts.push_back({nullptr, item->text});
          else
            p->parts.push_back({expression(item), ""});
        }
        return p;
      }
      case S_EXPRESSION: {
        ExprS* e = new ExprS();
        e->e = expression(s->expression);
        return e;
      }
      case S_IF: {
        IfS* i = new IfS();
        for (auto& b : s->branches) {
          Expr* condition = expression(b.first);
          i->branches.push_back({condition, block(b.second)});
        }
        i->otherwise = block(s->otherwise);
        return i;
      }
      case S_WHILE:
      case S_LOOP: {
        WhileS* w = new WhileS();
        // A plain loop has no condition; nullptr marks it as running until a break or a return.
        w->condition = s->kind == S_WHILE ? expression(s->condition) : nullptr;
        w->body = loop_body(s->body);
        return w;
      }
      case S_FOR: return for_statement(s);
      case S_BREAK:
      case S_CONTINUE:
        if (!in_loop) {
          std::string word = s->kind == S_BREAK ? "break" : "continue";
          compile_error(s, word + " used outside a loop", "move " + word + " into while or loop");
        }
        if (s->kind == S_BREAK) return new BreakS();
        return new ContinueS();
      case S_SAFE:
      case S_TRY: {
        SafeS* h = new SafeS();
        h->is_try = s->kind == S_TRY;
        // The counter rises only around the body, so error and check statements in the otherwise
        // block see the enclosing handler depth.
        handlers++;
        h->body = block(s->body);
        handlers--;
        h->otherwise = block(s->otherwise);
        return h;
      }
      case S_ERROR: return error_statement(s);
      case S_DELETE: return delete_statement(s);
      case S_CLASS: return class_statement(s);
      // Methods of a class are skipped the same way, since class_statement ignores function
      // members.
      case S_FUNCTION: return nullptr;  // compiled on its own (top-level functions and methods only)
      case S_LOAD: compile_error(s, "load code generation reached the linked program", "check module linker lowering");
      case S_RETURN: {
        // With locals null the statement is at the top level, where return has no function to
        // leave.
        if (!locals) compile_error(s, "return used outside a function", "move return into a function");
        ReturnS* r = new ReturnS();
        if (s->expression) r->value = expression(s->expression);
        return r;
      }
      default:
        compile_error(s, "statement kind ctype is not implemented",
                      "use scalar assignment, print, if, while, loop, break, or continue");
    }
  }

  // The "+" operations of name = name + a + b ... from the innermost out,
  // or nothing when the value has another shape (at most eight addends).
  static std::vector<BinE*> concatenation_chain(Expr* value, bool global, int slot) {
    std::vector<BinE*> chain;
    Expr* e = value;
    while (true) {
      BinE* b = dynamic_cast<BinE*>(e);
      if (!b || b->op != OP_ADD) break;
      chain.insert(chain.begin(), b);
      e = b->left;
    }
    bool is_place = false;
    if (auto* l = dynamic_cast<LocalE*>(e)) is_place = !global && l->slot == slot;
    if (auto* g = dynamic_cast<GlobalE*>(e)) is_place = global && g->slot == slot;
    if (!is_place || chain.size() > 8) chain.clear();
    return chain;
  }

  // The binary operation of an augmented assignment s with place as its
  // left operand, positioned at the statement.
  Expr* operation(Node* s, Expr* place) {
    // Copies the statement node so the operation keeps its path and line, with the operator cut to
    // its first character, e.g. "+=" gives "+".
    Node op = *s;
    op.name = s->name.substr(0, 1);
    return binary(&op, place, expression(s->value));
  }

  Stmt* assignment(Node* s) {
    Node* target = s->target;
    bool augmented = s->name != "=";
    if (target->kind == E_NAME) {
      AssignS* a = new AssignS();
      // collect_locals entered every assigned name, so this lookup is expected to succeed in the
      // current scope.
      find_variable(target->name, a->global, a->slot);  // every assigned name has a slot of its own scope
      // For "x += 1" the value becomes x + 1, with x resolved to the same slot the store writes.
      a->value = augmented ? operation(s, expression(target)) : expression(s->value);
      a->appends = concatenation_chain(a->value, a->global, a->slot);
      return a;
    }
    // An augmented operator reads the element or field through the
    // container, index and object already evaluated for the store.
    if (target->kind == E_INDEX) {
      AssignIndexS* a = new AssignIndexS();
      a->container = expression(target->target);
      a->index = expression(target->index);
      // The store reports at the statement, while the augmented read below reports at the target
      // node.
      a->at = index_position(s, main_path);
      if (augmented) {
        // These constants are placeholders that the read shares with the store, so target and
        // index expressions are each evaluated only once.
        a->held_container = new ConstE();
        a->held_index = new ConstE();
        IndexE* read = new IndexE();
        read->target = a->held_container;
        read->index = a->held_index;
        read->at = position(target, main_path);
        a->value = operation(s, read);
      } else {
        a->value = expression(s->value);
      }
      return a;
    }
    if (target->kind == E_MEMBER) {
      AssignMemberS* a = new AssignMemberS();
      a->object = expression(target->target);
      a->key = text_constant(target->name);
      if (augmented) {
        // As with index targets, the object expression is evaluated once and shared with the read
        // through held_object.
        a->held_object = new ConstE();
        MemberE* read = new MemberE();
        read->target = a->held_object;
        read->name = target->name;
        read->key = a->key;
        a->value = operation(s, read);
      } else {
        a->value = expression(s->value);
      }
      return a;
    }
    compile_error(s, "unsupported assignment target", "assign to a name, index, or instance field");
  }

  Stmt* for_statement(Node* s) {
    Node* iterable = s->expression;
    bool global = false;
    int slot = 0;
    // The loop variable was already given a slot by collect_locals, so this lookup fills global
    // and slot.
    find_variable(s->name, global, slot);
    if (iterable->kind == E_CALL && iterable->target->kind == E_NAME &&
        (iterable->target->name == "rang" || iterable->target->name == "range")) {
      const NodeList& a = iterable->items;
      if (a.empty() || a.size() > 3)
        compile_error(s, "rang expects one to three arguments",
                      "use rang(stop), rang(start, stop), or rang(start, stop, step)");
      ForRangeS* f = new ForRangeS();
      f->global = global;
      f->slot = slot;
      if (a.size() == 1) {
        // With one argument the range starts at integer 0 and the argument is the stop.
        ConstE* zero = new ConstE();
        zero->v = Value::integer(0);
        f->start = zero;
        f->stop = expression(a[0]);
      } else {
        f->start = expression(a[0]);
        f->stop = expression(a[1]);
      }
      // With fewer than three arguments step stays unset.
      if (a.size() == 3) f->step = expression(a[2]);
      f->at = position(s, main_path);
      f->body = loop_body(s->body);
      return f;
    }
    ForEachS* f = new ForEachS();
    f->global = global;
    f->slot = slot;
    f->iterable = expression(iterable);
    f->body = loop_body(s->body);
    return f;
  }

  Stmt* error_statement(Node* s) {
    ErrorS* e = new ErrorS();
    // The statement's name prefixes the message, e.g. a name ValueError gives "ValueError: ".
    e->prefix = s->name + ": ";
    Node* m = s->message;
    bool global;
    int slot;
    // A literal's text is used as written; a bare unknown name is taken as text; anything else is
    // evaluated at run time.
    if (m->kind == E_LITERAL) {
      e->text = m->text;
    } else if (m->kind == E_NAME && !find_variable(m->name, global, slot)) {
      e->text = m->name;  // a bare word is the message text
    } else {
      e->message = expression(m);
    }
    e->ends_program = ends_program();
    return e;
  }

  Stmt* delete_statement(Node* s) {
    Node* target = s->target;
    if (target->kind == E_INDEX) {
      DelIndexS* d = new DelIndexS();
      d->container = expression(target->target);
      d->index = expression(target->index);
      return d;
    }
    if (target->kind == E_NAME) {
      DelNameS* d = new DelNameS();
      // Only a name with a slot in the current scope or among the globals can be deleted.
      if (!find_variable(target->name, d->global, d->slot))
        compile_error(s, "cannot delete unknown name " + target->name, "assign the name before deleting it");
      return d;
    }
    if (target->kind == E_MEMBER) {
      DelMemberS* d = new DelMemberS();
      d->object = expression(target->target);
      // The field key is the interned String, the same one used by member reads and stores.
      d->key = text_constant(target->name);
      return d;
    }
    compile_error(s, "unsupported del target", "delete a name, mutable index, Dictionary key, or instance field");
  }

  Stmt* class_statement(Node* s) {
    ClassS* c = new ClassS();
    auto known = classes.find(s->name);
    // A class not declared at the top level, such as one inside a block, gets a new ClassInfo each
    // time this statement is resolved.
    c->cls = known != classes.end() ? known->second : new ClassInfo{s->name};
    // The class name's slot comes from collect_locals, which entered it when it saw the class
    // statement.
    find_variable(s->name, c->global, c->slot);
    if (s->condition) c->condition = expression(s->condition);
    for (Node* member : s->body) {
      if (member->kind == S_ASSIGN) {
        // Fields must be plain "name = value"; augmented or index targets are refused.
        if (member->target->kind != E_NAME || member->name != "=")
          compile_error(member, "class fields require simple assignment", "use name = value in the class body");
        c->fields.push_back({text_constant(member->target->name), expression(member->value)});
      } else if (member->kind != S_FUNCTION && member->kind != S_CTYPE) {
        compile_error(member, "unsupported class body statement", "use fields, ctype, and function methods");
      }
    }
    return c;
  }
};

}  // namespace

FuncDef* find_function(const std::string& name) {
  // Looks up a linked name, so a method is found as "Class__method"; returns nullptr when absent.
  auto found = g_functions.find(name);
  return found == g_functions.end() ? nullptr : found->second;
}

ResolvedProgram resolve_program(NodeList& program, const std::string& main_path) {
  Resolver resolver;
  resolver.main_path = main_path;
  // Everything is declared before any body is resolved, so a function can call one declared later
  // in the file and read any top-level name.
  resolver.declare(program);
  for (FuncDef* f : resolver.declared) resolver.resolve_function(f);
  // The top-level block is resolved last; its frame size is the number of global slots.
  return {resolver.block(program), resolver.globals.size()};
}

}  // namespace kep
