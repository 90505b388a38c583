function ok = rf_same (label, got, want)
  % Bit-for-bit equality of two double arrays of the same shape (NaN payloads
  % compared too; +0 and -0 differ).
  ok = isequal (size (got), size (want)) && strcmp (class (got), class (want));
  if ok && isa (got, 'double')
    ok = isequal (typecast (got(:), 'uint64'), typecast (want(:), 'uint64'));
  elseif ok
    ok = isequaln (got, want);
  end
  if ! ok
    label = sprintf ('%s\n  got:  %s\n  want: %s', label, mat2str (got, 17), mat2str (want, 17));
  end
  rf_check (label, ok);
end
