#include "expression_keys.h"

#include <cctype>
#include <optional>
#include <vector>

#include "data/expr/expression.h"
#include "data/format.h"
#include "data/text_util.h"
#include "workspace.h"

namespace blend {
namespace {

// Passes every error on and counts those that needed the operator (a division by zero, which
// gives 0, is no failure of the key).
class Counting : public ErrorHandler {
 public:
  explicit Counting(ErrorHandler& inner) : inner_(inner) {}
  int count = 0;

 protected:
  ErrorAnswer handle(const ErrorRecord& error) override {
    ++count;
    return inner_.raise(error);
  }

 private:
  ErrorHandler& inner_;
};

// Most stored keys are character fields and DTOS(date field) joined by "+". Such a key is the
// fields' stored bytes one after the other, a date's bytes put through DTOS(STOD()) as the
// evaluator would (a damaged date comes out as it does there), so it is taken straight from the
// record: no scope, no look-up by name, no values. One term of such a key:
struct DirectTerm {
  int field = -1;
  std::string name;  // the field's name when compiled: a reopened table must still have it there
  bool date = false;
  std::string lastRaw, lastText;  // the last date turned, as walks meet the same date many times
};

bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The terms of `text` when it is such a key over `table`'s fields; nothing otherwise (the
// evaluator then does the work, with all its rules).
std::optional<std::vector<DirectTerm>> directTerms(std::string_view text, const Table& table) {
  std::vector<DirectTerm> terms;
  std::size_t i = 0;
  const auto spaces = [&] {
    while (i < text.size() && text[i] == ' ') ++i;
  };
  const auto name = [&]() -> std::string_view {
    spaces();
    const std::size_t start = i;
    if (i >= text.size() || !isNameStart(text[i])) return {};
    while (i < text.size() && isNameChar(text[i])) ++i;
    return text.substr(start, i - start);
  };
  for (;;) {
    std::string_view word = name();
    if (word.empty()) return std::nullopt;
    DirectTerm term;
    spaces();
    if (i < text.size() && text[i] == '(') {
      if (word.size() != 4 || !equalsIgnoringCase(word, "DTOS")) return std::nullopt;
      ++i;
      word = name();
      spaces();
      if (word.empty() || i >= text.size() || text[i] != ')') return std::nullopt;
      ++i;
      spaces();
      term.date = true;
    }
    term.field = table.fieldIndex(word);
    if (term.field < 0) return std::nullopt;
    const Field& f = table.fields()[static_cast<std::size_t>(term.field)];
    if (f.type != (term.date ? 'D' : 'C')) return std::nullopt;
    term.name = f.name;
    terms.push_back(std::move(term));
    if (i == text.size()) return terms;
    if (text[i] != '+') return std::nullopt;
    ++i;
  }
}

class CompiledKey : public KeyExpression {
 public:
  CompiledKey(Expression expression, Workspace& workspace, ErrorHandler& errors,
              const NamedValues* names, std::optional<std::vector<DirectTerm>> direct)
      : expression_(std::move(expression)),
        workspace_(workspace),
        errors_(errors),
        names_(names),
        direct_(std::move(direct)) {}

  std::string key(Table& table) override {
    if (direct_ && table.isOpen()) {
      std::string k;
      if (directKey(table, k)) {
        failed_ = false;
        return k;
      }
    }
    // The scope is the same for every record of a table: made once per table.
    if (!scope_ || scopeTable_ != &table) {
      scope_ = workspace_.scopeFor(table);
      scopeTable_ = &table;
    }
    Counting counting(errors_);
    expr::Env env{counting, scope_.get(), names_};
    const Value value = expression_.evaluate(env);
    failed_ = counting.count > 0;
    // Keys are text; a key written as a number or date still orders by its text form.
    return value.isText() ? value.text() : displayText(value);
  }

  bool failed() const override { return failed_; }

 private:
  // False when the table no longer has the fields where they were when the key was compiled.
  bool directKey(const Table& table, std::string& k) {
    const std::vector<Field>& fields = table.fields();
    for (DirectTerm& term : *direct_) {
      const auto at = static_cast<std::size_t>(term.field);
      if (at >= fields.size() || fields[at].type != (term.date ? 'D' : 'C') ||
          fields[at].name != term.name)
        return false;
      const std::string_view raw = table.rawField(term.field);
      if (!term.date) {
        k.append(raw);
        continue;
      }
      if (raw != term.lastRaw) {
        term.lastRaw.assign(raw);
        term.lastText = DTOS(STOD(raw));
      }
      k.append(term.lastText);
    }
    return true;
  }

  bool failed_ = false;
  Expression expression_;
  Workspace& workspace_;
  ErrorHandler& errors_;
  const NamedValues* names_;
  std::optional<std::vector<DirectTerm>> direct_;
  std::unique_ptr<TableScope> scope_;
  const Table* scopeTable_ = nullptr;
};

}  // namespace

KeyCompiler expressionKeys(Workspace& workspace, ErrorHandler& errors, const NamedValues* names) {
  return [&workspace, &errors, names](std::string_view text,
                                      Table& table) -> std::unique_ptr<KeyExpression> {
    Expression expression = Expression::compile(text, errors);
    if (!expression.valid()) return nullptr;
    return std::make_unique<CompiledKey>(std::move(expression), workspace, errors, names,
                                         directTerms(text, table));
  };
}

}  // namespace blend
