function status = run_octave_test (name)
  % Runs the test function NAME, which reports each case through rf_check and
  % its companions; prints one line per failed case and a closing count.
  rf_results ('reset');
  try
    feval (name);
  catch err
    rf_check (sprintf ('%s raised "%s"', name, err.message), false);
  end
  [passed, failed] = rf_results ('counts');
  printf ('%d passed, %d failed\n', passed, failed);
  status = double (failed > 0 || passed == 0);
end
