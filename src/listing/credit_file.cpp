#include "listing/credit_file.h"

#include "support/helper_thread.h"

int CreditFile::Create() {
  int error = writer_.Create(path_, Creation::kExclusive);
  if (error == 0) gone_ = false;
  return error;
}

void CreditFile::OpenSink() { writer_.OpenSink(); }

TextReader* CreditFile::Rewind() {
  writer_.Close();
  // A program that looks at a file once it is written (a virus scanner)
  // may hold it without sharing for a moment.
  if (!reader_.Open(path_, FileKinds::kAny, WhileHeld::kWait).opened()) {
    return nullptr;
  }
  return &reader_;
}

void CreditFile::Remove() {
  writer_.Close();
  // Its pages are freed on the helper thread, not inside the deletion.
  FileHandle held = reader_.Hold();
  reader_.Close();
  DeleteFile(path_);
  gone_ = true;
  CloseLater(std::move(held));
}
