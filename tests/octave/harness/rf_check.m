function ok = rf_check (label, ok)
  % Records one case; prints a line when it fails.
  if ok
    rf_results ('pass');
  else
    rf_results ('fail');
    printf ('FAILED: %s\n', label);
  end
end
