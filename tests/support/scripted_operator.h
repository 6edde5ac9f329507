#pragma once
#include <QList>
#include <QStringList>

#include "common/operator.h"

// The operator of the tests: answers questions from a prepared list (then with the default) and
// keeps every box as "caption|text": questions in `asked`, the others in `told`, both in `seen`
// in the order they came.
struct ScriptedOperator : common::Operator {
  ScriptedOperator() = default;
  explicit ScriptedOperator(bool answer) : defaultAnswer(answer) {}

  QList<bool> answers;
  bool defaultAnswer = false;
  QStringList asked, told, seen;

  bool confirm(const QString& caption, const QString& text, Icon = Icon::Question) override {
    asked << caption + QLatin1Char('|') + text;
    seen << asked.last();
    return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
  }
  void inform(const QString& caption, const QString& text, Icon = Icon::Information) override {
    told << caption + QLatin1Char('|') + text;
    seen << told.last();
  }
};
