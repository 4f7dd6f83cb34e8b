#pragma once
#include <QtCore>
#include <QtSql>
