#pragma once

#include "policies/RoutinesPolices.h"

class QWidget;

namespace store {
class Database;
}

namespace policies {

// "Imprimer..." of the list of new policies without receipt: the preview of
// "ReportPolSansQuitt" for the days of the list's spin field.
void printNoReceiptList(store::Database &db, QWidget *parent, int days = DefaultNewPolicyDays);

}  // namespace policies
