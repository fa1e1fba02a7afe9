#pragma once
// Native message and file dialogs, modal to a window. The GTK back end
// provides them through its host (gtk.dialogs.cpp); tests put their own.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/window.hpp"

namespace corvane::fw {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};
struct MessageDialog {
  std::string title;
  std::string message;
  std::string kind = "info";  // "info", "warning", "error"
  // The buttons, the affirmative first: {"Ok"}, {"Ok", "Cancel"}, {"Yes", "No"}, or own labels.
  std::vector<std::string> buttons{"Ok"};
};
struct FileDialog {
  std::string title;
  std::vector<FileFilter> filters;
  std::string default_path;
  bool multiple = false;
  bool directory = false;
  // Saving: a pick the program could not write answers why, and the chooser
  // shows that and stays open instead of closing on a place it would refuse.
  std::function<std::optional<std::string>(const std::string& picked)> refuse;
};

// Each answers on the main thread through its callback.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // The index of the chosen button; none when the dialog was dismissed.
  virtual void message(Window* parent, const MessageDialog& dialog,
                       std::function<void(std::optional<std::size_t>)> done) = 0;
  virtual void open(Window* parent, const FileDialog& dialog, std::function<void(std::vector<std::string>)> done) = 0;
  virtual void save(Window* parent, const FileDialog& dialog, std::function<void(std::optional<std::string>)> done) = 0;
  // Answers every open message dialog that has button `index` as if the user
  // pressed it; how many were answered. For tests under automation.
  virtual std::size_t respond_to_open(std::size_t index) { return 0; }
};

}  // namespace corvane::fw
