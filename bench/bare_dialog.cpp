// The peer of the station's start-up: a Qt program that does nothing but show a small dialog
// like the login (two labelled fields and two buttons) and wait, as bare as a Qt dialog gets.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QDialog dialog;
  auto* form = new QFormLayout(&dialog);
  form->addRow("User", new QLineEdit);
  auto* password = new QLineEdit;
  password->setEchoMode(QLineEdit::Password);
  form->addRow("Password", password);
  form->addRow(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
  dialog.show();
  return dialog.exec();
}
