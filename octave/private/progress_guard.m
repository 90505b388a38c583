function message = progress_guard (progress, stage, done, text)
  % Calls the user's PROGRESS function; the text of its error, '' for none,
  % goes back to the MEX entry, which ends the run with it.
  message = '';
  try
    progress (stage, done, text);
  catch err
    message = err.message;
  end
end
