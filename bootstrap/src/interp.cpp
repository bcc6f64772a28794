/*
 * Runs a resolved KEP program by walking its statement and expression nodes over a value stack
 * that holds frames of slots. The globals sit at the bottom of the stack, and each function call
 * takes the slots above `g_top`. Calls pass through `reserve_frame` and `enter_function`, whose
 * guard releases the slots and lowers `g_depth` on a return or an error alike. Statements return a
 * Flow: break and return go upward through loops and blocks, while errors travel as KepError
 * exceptions.
 */
#include "interp.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

#include "nodes.hpp"
#include "output.hpp"
#include "resolve.hpp"
#include "stack.hpp"

namespace kep {

// Carries a returned value from the return statement to `enter_function`, which moves it out when
// the body ends with F_RETURN.
Value g_return;
// The global slots, the lowest part of the value stack; statements marked global index these
// instead of the frame.
Value* g_globals = nullptr;

// ---------------------------------------------------------------- calls

namespace {

// Calls deeper than this raise RecursionError even when the value stack and machine stack still
// have room.
constexpr int kMaxDepth = 100000;
// The value stack holds at most 2^24 values, at least 2^16.
constexpr size_t kMostStackValues = size_t(1) << 24;
constexpr size_t kLeastStackValues = size_t(1) << 16;

// `g_top` is the first free slot. Frames are taken and given back strictly last-in, first-out.
Value* g_stack = nullptr;
Value* g_top = nullptr;
Value* g_stack_end = nullptr;
int g_depth = 0;

// As many values as a limit on the address space leaves room for.
void init_value_stack() {
  // Starts at what `stack_share` leaves for the largest stack, never below the least. The loop
  // halves the count until a mapping succeeds.
  size_t values = std::max(stack_share(kMostStackValues * sizeof(Value)) / sizeof(Value), kLeastStackValues);
  for (; values >= kLeastStackValues; values /= 2) {
    // Zero pages read as None values, so the stack needs no initialisation.
    void* memory = mmap(nullptr, values * sizeof(Value), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory != MAP_FAILED) {
      g_stack = g_top = static_cast<Value*>(memory);
      g_stack_end = g_stack + values;
      return;
    }
  }
  // Only reached once even 2^16 values cannot be mapped.
  fatal_unsupported("cannot reserve the value stack");
}

// Releases a frame's slots and the stack above it when a call ends, by
// return or by error.
struct FrameGuard {
  Value* frame;
  Value* end;
  // The slots are released before `g_top` drops, so the values they hold are let go even when an
  // exception leaves the call.
  ~FrameGuard() {
    for (Value* v = frame; v < end; v++) v->release();
    g_top = frame;
    g_depth--;
  }
};

}  // namespace

// Takes the slots at `g_top` without filling them; the bump leaves one more slot free than the
// frame needs.
Value* reserve_frame(FuncDef* f) {
  Value* frame = g_top;
  if (g_stack_end - frame < f->slots + 1) raise_text("RecursionError: maximum recursion depth exceeded");
  g_top = frame + f->slots;
  return frame;
}

// The depth is raised before the guard exists, so the guard's decrement balances it even when the
// depth check itself throws.
Value enter_function(FuncDef* f, Value* frame) {
  g_depth++;
  FrameGuard guard{frame, frame + f->slots};
  if (g_depth > kMaxDepth || stack_nearly_exhausted()) raise_text("RecursionError: maximum recursion depth exceeded");
  // A body that ends without return gives None.
  if (exec_block(f->body, frame) == F_RETURN) return std::move(g_return);
  return Value();
}

// Copies the arguments into the first n slots; the remaining local slots stay as they were left by
// an earlier release.
Value call_function(FuncDef* f, const Value* args, int n) {
  if (n != f->parameters)
    raise_text("TypeError: function " + f->name + " expects " + std::to_string(f->parameters) + " argument(s), got " +
               std::to_string(n));
  Value* frame = reserve_frame(f);
  for (int k = 0; k < n; k++) frame[k] = args[k];
  return enter_function(f, frame);
}

// Undoes `reserve_frame` for a frame that was never entered, so `g_depth` is left alone.
void abandon_frame(FuncDef* f, Value* frame) {
  for (Value* v = frame; v < frame + f->slots; v++) v->release();
  g_top = frame;
}

Value CallClassE::eval(Value* frame) {
  Value instance = make_dict();
  as_dict(instance)->cls = cls;
  if (!init) return instance;
  // The frame is reserved before the arguments are evaluated, so calls made inside them stack
  // above it and not over it.
  Value* callee = reserve_frame(init);
  try {
    // Arguments fill slots 1 and up, from the last to the first; slot 0 is kept for the instance.
    for (size_t k = args.size(); k-- > 0;) callee[k + 1] = args[k]->eval(frame);
  } catch (KepError&) {
    abandon_frame(init, callee);
    throw;
  }
  callee[0] = instance;
  // The result of init is dropped, and the call gives the instance.
  enter_function(init, callee);
  return instance;
}

Value CallVarE::eval(Value* frame) {
  std::vector<Value> values(args.size());
  // Arguments are held in a vector here because the callee, and so the frame size, is known only
  // after the variable is read.
  for (size_t k = args.size(); k-- > 0;) values[k] = args[k]->eval(frame);
  Value callee = variable->eval(frame);
  if (callee.tag != T_FUNC) raise_text("TypeError: " + name + " holds no Function");
  // Checked here to name the variable in the message; `call_function` checks the same count again.
  if (callee.fn->parameters != (int)values.size())
    raise_text("TypeError: the Function in " + name + " does not take " + std::to_string(values.size()) +
               " argument(s)");
  return call_function(callee.fn, values.data(), (int)values.size());
}

Value CheckE::eval(Value* frame) {
  if (truth(condition->eval(frame))) return Value();
  Value m = message->eval(frame);
  // Ends the process at once with a fixed message; the evaluated message is not shown.
  if (ends_program) {
    err_write("KEP runtime error: CheckError\n");
    _exit(1);
  }
  raise_value(std::move(m));
}

// values[1..] = the arguments, from the last to the first.
static void eval_last_to_first(const std::vector<Expr*>& args, std::vector<Value>& values, Value* frame) {
  for (size_t k = args.size(); k-- > 0;) values[k + 1] = args[k]->eval(frame);
}

Value MethodE::eval(Value* frame) {
  // values[0] is kept for the receiver, passed when the method takes self.
  std::vector<Value> values(args.size() + 1);
  Value recv;
  // Evaluation order depends on the call: arguments_first evaluates all arguments before the
  // receiver. Otherwise the receiver comes first, and the arguments then run last to first for
  // class instances and first to last for anything else.
  if (arguments_first) {
    eval_last_to_first(args, values, frame);
    recv = receiver->eval(frame);
  } else {
    recv = receiver->eval(frame);
    if (recv.tag == T_DICT && as_dict(recv)->cls) {
      eval_last_to_first(args, values, frame);
    } else {
      for (size_t k = 0; k < args.size(); k++) values[k + 1] = args[k]->eval(frame);
    }
  }
  if (recv.tag == T_DICT && as_dict(recv)->cls) {
    ClassInfo* cls = as_dict(recv)->cls;
    // Caches one class per call site. A receiver of another class looks the method up again by the
    // class name, "__", and the method name.
    if (cls != cached_class) {
      cached_method = find_function(cls->name + "__" + name);
      cached_class = cls;
    }
    if (!cached_method) raise_text("TypeError: unknown class method: " + name);
    // A method without self gets the arguments from slot 1 on, skipping the receiver's slot.
    if (!cached_method->takes_self) return call_function(cached_method, values.data() + 1, (int)args.size());
    values[0] = recv;
    return call_function(cached_method, values.data(), (int)values.size());
  }
  // Library methods take only the arguments, so the receiver's slot is removed.
  values.erase(values.begin());
  return call_method(recv, library, name, values);
}

// ---------------------------------------------------------------- statements

bool compare_values(CmpOp op, const Value& a, const Value& b) {
  switch (op) {
    case C_EQ: return op_equal(a, b);
    case C_NE: return !op_equal(a, b);
    case C_IS: return op_same(a, b);
    case C_IS_NOT: return !op_same(a, b);
    default: break;
  }
  int order = op_order(a, b);
  // `op_order` gives -2 for values with no order, and every ordering comparison of them is false.
  if (order == -2) return false;
  switch (op) {
    case C_LT: return order < 0;
    case C_LE: return order <= 0;
    case C_GT: return order > 0;
    case C_GE: return order >= 0;
    default: return false;
  }
}

Flow PrintS::exec(Value* frame) {
  bool first = true;
  for (auto& part : parts) {
    if (!first) out_write(" ", 1);
    first = false;
    // A part with an expression prints its value; a part without one prints its fixed text.
    if (part.first)
      print_value(part.first->eval(frame));
    else
      out_write(part.second);
  }
  out_write("\n", 1);
  return F_NORMAL;
}

Flow AssignS::exec(Value* frame) {
  Value* base = global ? g_globals : frame;
  if (appends.empty()) {
    base[slot] = value->eval(frame);
    return F_NORMAL;
  }
  // While the name's String and the addends so far are Strings, their sum
  // waits; the addends after one that is not are evaluated each after the
  // + before it, as the plain + goes (an error stops the chain there). No
  // addend can assign the name, so its value is read once, at the end.
  Value addends[8];
  size_t count = appends.size(), ready = 0;
  bool all_text = base[slot].tag == T_STR;
  while (all_text && ready < count) {
    addends[ready] = appends[ready]->right->eval(frame);
    all_text = addends[ready++].tag == T_STR;
  }
  Value& place = base[slot];
  // Only a String held by this slot alone is grown in place. For example, x holding "a" plus "b"
  // and "c" becomes "abc" without a new object, and `changed` is called after the edit.
  if (all_text && place.o->rc == 1) {
    StrObj* s = as_str(place);
    for (size_t k = 0; k < count; k++) s->s += as_str(addends[k])->s;
    s->changed();
    return F_NORMAL;
  }
  // From here the parts evaluated so far are reused, and the others are evaluated one by one as
  // the sums go on.
  Value result = place;
  for (size_t k = 0; k < count; k++) {
    if (k >= ready) addends[k] = appends[k]->right->eval(frame);
    result = appends[k]->apply(result, addends[k]);
  }
  place = std::move(result);
  return F_NORMAL;
}

Flow AssignMemberS::exec(Value* frame) {
  Value o = object->eval(frame);
  // `held_object` holds the object only while the value is evaluated and is emptied afterwards.
  if (held_object) held_object->v = o;
  Value v = value->eval(frame);
  if (held_object) held_object->v = Value();
  // A non-instance is reported only after the value has been evaluated.
  if (o.tag != T_DICT) raise_text(std::string("TypeError: member assignment requires a class instance, got ") + kind_name(o));
  dict_set(as_dict(o), key, v);
  return F_NORMAL;
}

Flow DelMemberS::exec(Value* frame) {
  Value o = object->eval(frame);
  if (o.tag != T_DICT) raise_text(std::string("TypeError: member deletion requires a class instance, got ") + kind_name(o));
  dict_delete(as_dict(o), key);
  return F_NORMAL;
}

Flow ForRangeS::exec(Value* frame) {
  Value* base = global ? g_globals : frame;
  Value first = start->eval(frame);
  int64_t from = int_of(first, "rang start");
  Value last = stop->eval(frame);
  int64_t to = int_of(last, "rang stop");
  int64_t by = 1;
  if (step) {
    Value s = step->eval(frame);
    if (s.tag != T_INT) raise_text("TypeError: rang step must be an Int");
    by = s.i;
  }
  if (by == 0) raise_text("ValueError: rang step cannot be zero at " + at);
  // The variable is set before the first test, so it holds the start even when the range is empty.
  base[slot] = Value::integer(from);
  // The body may assign the variable: the next round counts on from its value.
  for (int64_t current = from; by > 0 ? current < to : current > to;) {
    Flow f = exec_block(body, frame);
    if (f == F_BREAK) break;
    if (f == F_RETURN) return f;
    // A value past the largest or the smallest Int ends the loop; the
    // variable keeps the last value the body saw.
    if (__builtin_add_overflow(int_of(base[slot], "a counting loop variable"), by, &current)) break;
    base[slot] = Value::integer(current);
  }
  return F_NORMAL;
}

Flow ForEachS::exec(Value* frame) {
  Value* base = global ? g_globals : frame;
  Value sequence = iterable->eval(frame);
  // A Dictionary is iterated over a list of its keys taken once, before the first round.
  if (sequence.tag == T_DICT) {
    Value keys = make_seq(T_LIST);
    as_seq(keys)->v = dict_keys(as_dict(sequence));
    sequence = keys;
  }
  if (sequence.tag != T_STR && sequence.tag != T_BYTES && !is_seq_tag(sequence.tag))
    raise_text(std::string("TypeError: cannot iterate over ") + kind_name(sequence));
  // The length is read again each round against the object `sequence` holds, so the end is found
  // by position, not counted in advance.
  for (int64_t position = 0;; position++) {
    if (sequence.tag == T_STR) {
      StrObj* s = as_str(sequence);
      if (position >= str_chars(s)) break;
      base[slot] = str_char(s, position);
    } else if (sequence.tag == T_BYTES) {
      auto& b = as_bytes(sequence)->b;
      if (position >= (int64_t)b.size()) break;
      base[slot] = Value::integer(b[(size_t)position]);
    } else {
      auto& v = as_seq(sequence)->v;
      if (position >= (int64_t)v.size()) break;
      base[slot] = v[(size_t)position];
    }
    Flow f = exec_block(body, frame);
    if (f == F_BREAK) break;
    if (f == F_RETURN) return f;
  }
  return F_NORMAL;
}

Flow SafeS::exec(Value* frame) {
  try {
    Flow f = exec_block(body, frame);
    if (f != F_NORMAL) return f;
  } catch (KepError&) {
    if (is_try) return exec_block(otherwise, frame);
  }
  return F_NORMAL;
}

Flow ErrorS::exec(Value* frame) {
  std::string full = prefix;
  if (message) {
    Value m = message->eval(frame);
    // A message that is not a String is converted before it is joined to the prefix.
    full += m.tag == T_STR ? as_str(m)->s : as_str(to_string(m))->s;
  } else {
    full += text;
  }
  if (ends_program) {
    err_write("KEP runtime error: " + full + "\n");
    _exit(1);
  }
  raise_text(full);
}

Flow ClassS::exec(Value* frame) {
  Value object = make_dict();
  as_dict(object)->cls = cls;
  as_dict(object)->is_class = true;
  (global ? g_globals : frame)[slot] = object;
  // The class object is already bound when the condition is false; only its fields are skipped.
  if (condition && !truth(condition->eval(frame))) return F_NORMAL;
  for (auto& field : fields) {
    Value v = field.second->eval(frame);
    dict_set(as_dict(object), field.first, v);
  }
  return F_NORMAL;
}

int run_program(NodeList& program, const std::string& main_path) {
  init_value_stack();
  ResolvedProgram resolved = resolve_program(program, main_path);
  // The globals are placed first on the value stack, and frames start after their count.
  g_globals = g_top;
  g_top += resolved.global_count;
  try {
    exec_block(resolved.top, g_globals);
  } catch (KepError& error) {
    fatal_report(error.message);
  }
  out_flush();
  return 0;
}

}  // namespace kep
