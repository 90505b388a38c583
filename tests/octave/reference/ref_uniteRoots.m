function [E, N, P, err] = ref_uniteRoots (a, b, i, E, N, P)
  % Union of the distinct zero-based roots A and B along zero-based edge row I.
  err = '';
  a += 1;  b += 1;  i += 1;
  ra = N(a, 3);
  rb = N(b, 3);
  if ra > rb
    s = a;  t = b;
  elseif rb > ra
    s = b;  t = a;
  else
    s = a;  t = b;
    N(a, 3) = ra + 1.0;
  end
  w = E(i, 3);
  ns = N(s, 2);
  nt = N(t, 2);
  if 1.0 > ns || 1.0 > nt
    err = 'Edge linked to a node of size < 1 !';
    return;
  end
  N(s, 2) = nt + ns;
  N(t, 2) = 0;
  if N(s, 1) > N(t, 1)
    m = N(s, 1);
  else
    m = N(t, 1);
  end
  if m > w
    N(s, 1) = m;
  else
    N(s, 1) = w;
  end
  % columns and rule, in the order applied; true = max rule
  cols = [8 9 10 11 12 13 4];
  ismax = [false true false true false true true];
  for c = 1:numel (cols)
    x = N(s, cols(c));
    y = N(t, cols(c));
    if ismax(c)
      keep = x > y;
    else
      keep = y > x;
    end
    if ! keep
      N(s, cols(c)) = y;
    end
  end
  P(s) = s;
  P(t) = s;
  for c = 14:columns (N)
    N(s, c) = (nt * N(t, c) + ns * N(s, c)) / (nt + ns);
  end
  E(i, 1) = s;
  E(i, 2) = s;
end
