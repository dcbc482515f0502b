// A screen whose content comes later: its title and an empty page, so the tab and the
// navigation around it already work.
#pragma once

#include <QString>
#include <QWidget>

namespace vexa {

QWidget* makePlaceholderScreen(const QString& title, QWidget* parent = nullptr);

}  // namespace vexa
