function text = rf_message (err)
  % The message of the error ERR, or '' when ERR is [] (no error).
  text = '';
  if ! isempty (err)
    text = err.message;
  end
end
