#pragma once
#include <QtCore>
#include <QtSql>
#include <QtGui>
#include <QtWidgets>
